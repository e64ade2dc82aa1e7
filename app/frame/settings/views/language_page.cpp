/*
 * Shows one radio tile per language and marks the one in effect when the page is built. After that
 * the marks follow the clicks, and the page does not read the preference again. The store and the
 * navigator are held by reference in the click handlers, so both must outlive the page, while the
 * `stored` callback is copied into each tile's handler.
 */
#include "app/frame/settings/views/language_page.h"

#include "app/base/preference_store.h"
#include "app/base/views/form_dialog.h"
#include "app/frame/settings/language_choice.h"
#include "app/frame/settings/views/settings_page_app_bar.h"

#include <QButtonGroup>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kaliro::frame {
namespace {

// A radio tile: the whole row takes the click, not only the indicator and its text.
class RadioTile final : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace

LanguagePage::LanguagePage(PreferenceStore& prefs, PageNavigator& navigator, std::function<void()> stored, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("languagePage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(settingsPageAppBar({QStringLiteral("Language"), QStringLiteral("语言")},
        [this, &navigator] { navigator.removePage(this); }, this));
    auto* tiles = new QVBoxLayout;
    tiles->setContentsMargins(24, 8, 16, 8);
    tiles->setSpacing(4);
    // A button group is exclusive by default, so checking one tile clears the other.
    auto* group = new QButtonGroup(this);
    // With neither the choice nor the system naming one, the texts shown are English:
    // the page marks what the user sees.
    const Language inEffect = languageInEffect(prefs.language(), QLocale::system().name())
                                  .value_or(currentLocalizations().value_or(AppLocalizations{}).language);
    for (const Language language : {Language::chinese, Language::english}) {
        auto* tile = new RadioTile(languageDisplayName(language), this);
        tile->setObjectName(QStringLiteral("languageOption"));
        tile->setMinimumHeight(48);
        // Checking a button from code does not emit clicked, so marking the current language
        // stores nothing.
        tile->setChecked(inEffect == language);
        group->addButton(tile);
        tiles->addWidget(tile);
        m_tiles.emplace(language, tile);
        // The preference is written before the callback runs, so code that reads it from there
        // finds the new choice. A click on the tile already selected goes through the same steps.
        connect(tile, &QRadioButton::clicked, this, [&prefs, stored, language] {
            prefs.setLanguage(language);
            if (stored)
                stored();
        });
    }
    column->addLayout(tiles);
    column->addStretch(1);
}

}  // namespace kaliro::frame
