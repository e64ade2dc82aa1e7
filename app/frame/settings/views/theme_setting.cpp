/*
 * Ties the theme menu to the stored mode: the constructor selects the entry of the saved mode, and
 * a user's choice is stored before the callback runs, so the callback can already read the new
 * mode.
 */
#include "app/frame/settings/views/theme_setting.h"

#include "app/base/preference_store.h"

#include <QComboBox>
#include <QHBoxLayout>

#include <algorithm>
#include <array>

namespace kaliro::frame {
namespace {

// In the menu's order.
constexpr std::array kThemeModes{ThemeMode::light, ThemeMode::dark, ThemeMode::system};

// The position in kThemeModes is the menu index, so dark gives 1; the labels passed to
// ChoiceSetting must keep the same order.
int entryOf(ThemeMode mode)
{
    return static_cast<int>(std::find(kThemeModes.begin(), kThemeModes.end(), mode) - kThemeModes.begin());
}

}  // namespace

ThemeSetting::ThemeSetting(PreferenceStore& prefs, std::function<void()> stored, QWidget* parent)
    : ChoiceSetting({QStringLiteral("Theme"), QStringLiteral("主题")},
          {{QStringLiteral("Light"), QStringLiteral("亮色")}, {QStringLiteral("Dark"), QStringLiteral("暗色")},
              {QStringLiteral("System"), QStringLiteral("系统")}},
          parent)
{
    setObjectName(QStringLiteral("themeSetting"));
    row()->addStretch(1);
    menu()->setCurrentIndex(entryOf(prefs.themeMode()));
    // activated comes from the user's choice only, so the setCurrentIndex below does not run this
    // again.
    connect(menu(), &QComboBox::activated, this, [this, &prefs, stored = std::move(stored)](int entry) {
        const ThemeMode mode = entry >= 0 && entry < static_cast<int>(kThemeModes.size()) ? kThemeModes[entry] : ThemeMode::system;
        prefs.setThemeMode(mode);
        menu()->setCurrentIndex(entryOf(mode));
        if (stored)
            stored();
    });
}

}  // namespace kaliro::frame
