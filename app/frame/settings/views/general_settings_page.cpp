/*
 * Stacks the program's own settings in one scrolling column, with an app bar above it only when
 * the page stands alone. The setting rows get the preference store and handle their own changes,
 * so the page itself looks after just the language tile. That tile's subtitle is worked out from
 * the stored choice and the system locale, first in the constructor and again on each
 * LanguageChange event. The services are kept by reference and are read long after construction,
 * so they must outlive the page.
 */
#include "app/frame/settings/views/general_settings_page.h"

#include "app/base/preference_store.h"
#include "app/base/views/divider.h"
#include "app/base/views/form_dialog.h"
#include "app/frame/settings/language_choice.h"
#include "app/frame/settings/views/always_on_setting.h"
#include "app/frame/settings/views/language_page.h"
#include "app/frame/settings/views/latency_test_method_setting.h"
#include "app/frame/settings/views/setting_tile.h"
#include "app/frame/settings/views/settings_page_app_bar.h"
#include "app/frame/settings/views/settings_page_frame.h"
#include "app/frame/settings/views/settings_services.h"
#include "app/frame/settings/views/start_on_boot_setting.h"
#include "app/frame/settings/views/theme_setting.h"

#include <QEvent>
#include <QScrollArea>
#include <QLocale>
#include <QVBoxLayout>

namespace kaliro::frame {

GeneralSettingsPage::GeneralSettingsPage(const SettingsServices& services, const SettingsPlace& place, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("generalSettingsPage"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    if (place.standalone)
        page->addWidget(settingsPageAppBar(settingItemTitle(SettingItem::general), place.back, this));
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 8, 8);
    column->setSpacing(0);

    // The tile starts without a subtitle. showLanguage fills it in and dereferences
    // m_languageTile, so it can run only after this assignment.
    m_languageTile = new SettingTile(QStringLiteral("settings/language"), {QStringLiteral("Language"), QStringLiteral("语言")},
        std::nullopt, content);
    m_languageTile->setObjectName(QStringLiteral("languageTile"));
    showLanguage();
    // The pointer is copied out, so the click does not depend on `place` still existing. When it
    // is null, the click does nothing.
    PageNavigator* navigator = place.navigator;
    connect(m_languageTile, &SettingTile::clicked, this, [&services, navigator] {
        if (navigator)
            navigator->pushPage(new LanguagePage(services.prefs, *navigator, services.appearanceChanged));
    });
    column->addWidget(m_languageTile);
    // The update tile is optional twice over: the factory can be unset, and it can return null.
    // The divider is added only once a tile exists, so neither case leaves a stray line.
    if (services.autoUpdateTile)
        if (QWidget* tile = services.autoUpdateTile(content)) {
            column->addWidget(newDivider(content));
            column->addWidget(tile);
        }
    // Theme, latency method and the two switches are inset from the tiles' edges.
    addDividedRow(column, new ThemeSetting(services.prefs, services.appearanceChanged, content));
    addDividedRow(column, new LatencyTestMethodSetting(services.prefs, content));
    addDividedRow(column, new StartOnBootSetting(services.prefs, services.startOnBoot, content));
    addDividedRow(column, new AlwaysOnSetting(services.prefs, content));
    column->addStretch(1);
    // The stretch of 1 gives the scroll area all the height the app bar leaves.
    page->addWidget(verticalScrollArea(content, this), 1);
}

void GeneralSettingsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showLanguage();
}

// Reads the preference afresh on each call, so the subtitle follows a choice made on the language
// page once the LanguageChange event arrives. With no language in effect, the empty optional is
// passed on as it is. Otherwise the same name fills both the English and the Chinese half, so the
// subtitle reads alike in either language.
void GeneralSettingsPage::showLanguage()
{
    const std::optional<Language> inEffect = languageInEffect(m_services.prefs.language(), QLocale::system().name());
    std::optional<std::pair<QString, QString>> subtitle;
    if (inEffect)
        subtitle = std::pair{languageDisplayName(*inEffect), languageDisplayName(*inEffect)};
    m_languageTile->setSubtitle(subtitle);
}

}  // namespace kaliro::frame
