/*
 * Builds the root state over the fixture's store, preferences and core doubles, then checks what
 * it takes from them, what it provides and what it signals. Cases that need particular stored
 * preferences pass their own PreferenceStore to services(); the rest use the fixture's, which
 * starts empty.
 */
#include "app/frame/root/tests/root_fixture.h"

#include "app/base/app_logger.h"
#include "app/logs/log_controller.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/subscriptions_controller.h"
#include "app/servers/deployment_tracker.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace kaliro::frame::testing {
namespace {

using AppRootStateTest = RootTest;

TEST_F(AppRootStateTest, LanguageAndThemeComeFromThePreferences)
{
    struct Case {
        QJsonObject stored;
        std::optional<Language> locale;
        ThemeMode theme;
    };
    // Stored positions: language 0 Chinese, 1 English; theme 0 system, 1 light, 2 dark.
    const Case cases[] = {
        {{}, std::nullopt, ThemeMode::system},
        {{{"language", 0}, {"themeMode", 2}}, Language::chinese, ThemeMode::dark},
        {{{"language", 1}, {"themeMode", 1}}, Language::english, ThemeMode::light},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QJsonDocument(c.stored).toJson(QJsonDocument::Compact).toStdString());
        // A fresh directory and store for each case keep the values of one out of the next.
        QTemporaryDir dir;
        PreferenceStore prefs(std::make_shared<PreferencesFile>(dir.filePath(QStringLiteral("p.json")), c.stored));
        AppRootState state(services(prefs));
        EXPECT_EQ(state.locale(), c.locale);
        EXPECT_EQ(state.themeMode(), c.theme);
    }
}

TEST_F(AppRootStateTest, ProvidesTheAppWideObjectsAndClosesItsControllersWhenItGoes)
{
    auto state = std::make_unique<AppRootState>(services());
    // The root's own objects exist by their types; what was made elsewhere may be absent.
    EXPECT_EQ(state->autoUpdateService(), nullptr);
    EXPECT_EQ(core.attached, &state->nodeList());
    EXPECT_THROW(state->authRepository(), std::logic_error);
    // The proxy state is made on its first lookup, not with the root.
    EXPECT_EQ(proxyStateLookups, 0);
    // The fixture's maker counts its call and then throws, so the exception shows that the lookup
    // reached it.
    EXPECT_THROW(state->proxyStateController(), std::logic_error);
    EXPECT_EQ(proxyStateLookups, 1);

    // The core belongs to the fixture and outlives the state, so it can still be asked whether the
    // node list was detached.
    state.reset();
    EXPECT_EQ(core.attached, nullptr);
}

TEST_F(AppRootStateTest, TheNodeListIsLoadedWhenTheRootIsMade)
{
    AppRootState state(services());
    // A finished load follows the nodes the core uses.
    EXPECT_TRUE(testenv::waitUntil([&] { return core.inUseAsked > 0; }));
}

TEST_F(AppRootStateTest, LanguageAndThemeChangesAreToldOnlyWhenTheValueChanges)
{
    AppRootState state(services());
    QSignalSpy locales(&state, &AppRootState::localeChanged);
    QSignalSpy themes(&state, &AppRootState::themeModeChanged);
    // From no stored language, Chinese gives the first signal, the repeat gives none and the
    // return to no language gives the second. The theme starts as system, so only dark is told.
    state.setLocale(Language::chinese);
    state.setLocale(Language::chinese);
    state.setLocale(std::nullopt);
    state.setThemeMode(ThemeMode::system);
    state.setThemeMode(ThemeMode::dark);
    EXPECT_EQ(locales.count(), 2);
    EXPECT_EQ(themes.count(), 1);
    EXPECT_EQ(state.themeMode(), ThemeMode::dark);
}

TEST_F(AppRootStateTest, TheRootFollowsTheStoredLanguageAndTheme)
{
    QTemporaryDir dir;
    PreferenceStore prefs(std::make_shared<PreferencesFile>(dir.filePath(QStringLiteral("p.json")), QJsonObject()));
    AppRootState state(services(prefs));
    QSignalSpy locales(&state, &AppRootState::localeChanged);
    QSignalSpy themes(&state, &AppRootState::themeModeChanged);
    prefs.setLanguage(Language::chinese);
    state.followStoredAppearance();
    EXPECT_EQ(state.locale(), Language::chinese);
    EXPECT_EQ(locales.count(), 1);
    EXPECT_EQ(themes.count(), 0);
    prefs.setThemeMode(ThemeMode::dark);
    // The counts run on from the first call: this time only the theme differs, so the language
    // signal stays at one.
    state.followStoredAppearance();
    EXPECT_EQ(state.themeMode(), ThemeMode::dark);
    EXPECT_EQ(locales.count(), 1);
    EXPECT_EQ(themes.count(), 1);
}

TEST_F(AppRootStateTest, TheExitIsLoggedAndAllowed)
{
    AppRootState state(services());
    std::vector<LogEntry> entries;
    const LogLevel filter = appLogger().filter();
    appLogger().setFilter(LogLevel::all);
    // Set only after the state is made, so that entries logged while it is built are not counted.
    const AppLogger::Sink before = appLogger().setSink([&](const LogEntry& e) { entries.push_back(e); });
    EXPECT_TRUE(state.exitListener().exitRequested());
    // Restored before the size assertion: ASSERT_EQ leaves the test on failure, and the sink holds
    // a reference to the local entries.
    appLogger().setSink(before);
    appLogger().setFilter(filter);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::debug);
    EXPECT_EQ(entries[0].message, QStringLiteral("exit requested"));
}

}  // namespace
}  // namespace kaliro::frame::testing
