#include "app/frame/settings/tests/settings_fixture.h"

#include "app/base/views/theme.h"
#include "app/base/views/toggle_switch.h"
#include "app/frame/platform/start_on_boot.h"
#include "app/frame/settings/language_choice.h"
#include "app/frame/settings/views/general_settings_page.h"
#include "app/frame/settings/views/language_page.h"
#include "app/frame/settings/views/latency_test_method_setting.h"
#include "app/frame/settings/views/setting_tile.h"
#include "app/frame/settings/views/settings_list.h"
#include "app/frame/settings/views/settings_navigator.h"
#include "app/frame/settings/views/settings_split_page.h"
#include "app/frame/settings/views/start_on_boot_setting.h"
#include "app/frame/settings/views/theme_setting.h"
#include "app/frame/views/navigation_control.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLocale>
#include <QRadioButton>
#include <QToolButton>

namespace kaliro::frame::testing {
namespace {

// Keeps the navigator that openGeneral() finds, so that a test can look at the page on top after a
// click.
class GeneralSettingsTest : public SettingsTest {
protected:
    // The General page in the right half of a wide window.
    GeneralSettingsPage* openGeneral()
    {
        openRoot(1000, QStringLiteral("/setting/general"));
        auto* split = shownAs<SettingsSplitPage>();
        // Each cast gives null if the window shows something else, and openGeneral() then returns
        // null. Tests assert on that result before they use `navigator`.
        navigator = split ? qobject_cast<SettingsNavigator*>(split->content()) : nullptr;
        return navigator ? qobject_cast<GeneralSettingsPage*>(navigator->top()) : nullptr;
    }
    QString settingsEntry() { return root->routerOutlet().shell()->navigation()->button(NaviDestination::settings)->text(); }

    SettingsNavigator* navigator = nullptr;
};

TEST(LanguageChoiceTest, TheLanguageInEffectIsTheChoiceElseTheSystemsWhenItIsOneOfTheTwo)
{
    struct Case {
        std::optional<Language> chosen;
        const char* system;
        std::optional<Language> inEffect;
    };
    // The first two rows show that a choice wins even over a system language the program lacks.
    // "zh_TW" shows that the region does not matter, and "de_DE" and "C" take the path where the
    // lookup throws.
    const Case cases[] = {
        {Language::english, "zh_CN", Language::english},
        {Language::chinese, "de_DE", Language::chinese},
        {std::nullopt, "zh_TW", Language::chinese},
        {std::nullopt, "en_GB", Language::english},
        {std::nullopt, "de_DE", std::nullopt},
        {std::nullopt, "C", std::nullopt},
    };
    for (const Case& c : cases) {
        // Names the failing row by its system locale, as all rows share one expectation.
        SCOPED_TRACE(c.system);
        EXPECT_EQ(languageInEffect(c.chosen, QString::fromLatin1(c.system)), c.inEffect);
    }
}

TEST_F(GeneralSettingsTest, ChoosingALanguageRelabelsTheWholeWindowAtOnceAndSurvivesARestart)
{
    // Stored before the window opens, so the Chinese texts expected below do not depend on the
    // machine's own language.
    prefs->setLanguage(Language::chinese);
    GeneralSettingsPage* general = openGeneral();
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(settingsEntry(), QStringLiteral("设置"));
    EXPECT_EQ(general->languageTile()->subtitle(), QStringLiteral("简体中文(中国)"));
    click(general->languageTile());
    auto* language = qobject_cast<LanguagePage*>(navigator->top());
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(appBarTitle(language), QStringLiteral("语言"));
    EXPECT_TRUE(language->tile(Language::chinese)->isChecked());

    click(language->tile(Language::english));
    EXPECT_EQ(prefs->language(), Language::english);
    EXPECT_EQ(root->state().locale(), Language::english);
    // The page stays open and every text changed with it, its own title included.
    EXPECT_EQ(navigator->top(), language);
    EXPECT_EQ(appBarTitle(language), QStringLiteral("Language"));
    EXPECT_EQ(settingsEntry(), QStringLiteral("Settings"));
    auto* split = shownAs<SettingsSplitPage>();
    EXPECT_EQ(split->list()->tile(SettingItem::general)->title(), QStringLiteral("General"));
    EXPECT_EQ(general->languageTile()->subtitle(), QStringLiteral("English(United States)"));
    EXPECT_EQ(general->languageTile()->title(), QStringLiteral("Language"));

    openPreferences();
    // Reads the value after reopening, and the next check builds a second AppRootState, since
    // `root` already holds the choice in memory and would prove nothing about storage.
    EXPECT_EQ(prefs->language(), Language::english);
    EXPECT_EQ(AppRootState(RootTest::services(*prefs)).locale(), Language::english);
}

// With no choice stored and a system language that is neither, the page marks English,
// the language the window shows, rather than nothing.
TEST_F(GeneralSettingsTest, TheLanguagePageAlwaysMarksTheLanguageShown)
{
    GeneralSettingsPage* general = openGeneral();
    ASSERT_NE(general, nullptr);
    click(general->languageTile());
    auto* language = qobject_cast<LanguagePage*>(navigator->top());
    ASSERT_NE(language, nullptr);
    // Computed from the machine's locale so the test passes anywhere: a German system gives none
    // and falls back to English, a Chinese one expects Chinese.
    const Language shown = languageInEffect(std::nullopt, QLocale::system().name()).value_or(Language::english);
    EXPECT_TRUE(language->tile(shown)->isChecked());
    // The other tile must be clear, so that exactly one of the two is marked.
    EXPECT_FALSE(language->tile(shown == Language::english ? Language::chinese : Language::english)->isChecked());
}

TEST_F(GeneralSettingsTest, ChoosingDarkThemesTheWholeWindowAtOnceAndSurvivesARestart)
{
    GeneralSettingsPage* general = openGeneral();
    ASSERT_NE(general, nullptr);
    auto* menu = general->findChild<ThemeSetting*>()->menu();
    EXPECT_EQ(menu->currentText(), QStringLiteral("System"));
    // Fixes the order that the indexes below rely on: 0 is light, 1 is dark, 2 is system.
    const QStringList entries{menu->itemText(0), menu->itemText(1), menu->itemText(2)};
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("System")}));

    // Emits the combo box's signal directly, which does not itself move the current entry. The
    // "Dark" text checked below must therefore come from the setting reacting to the choice.
    menu->activated(1);
    testenv::drainEvents();
    EXPECT_EQ(menu->currentText(), QStringLiteral("Dark"));
    EXPECT_EQ(root->state().themeMode(), ThemeMode::dark);
    EXPECT_TRUE(paletteIsDark(QApplication::palette()));
    EXPECT_TRUE(paletteIsDark(general->palette()));

    menu->activated(0);
    testenv::drainEvents();
    EXPECT_FALSE(paletteIsDark(QApplication::palette()));
    // Goes back to dark before reopening, so the stored value differs from the "System" the menu
    // started with.
    menu->activated(1);
    openPreferences();
    EXPECT_EQ(prefs->themeMode(), ThemeMode::dark);
    EXPECT_EQ(AppRootState(RootTest::services(*prefs)).themeMode(), ThemeMode::dark);
    // The palette belongs to the whole application and outlives this test, so light is put back
    // for the tests that follow.
    applyTheme(themeFor(ThemeMode::light, std::nullopt));
}

TEST_F(GeneralSettingsTest, TheLatencyNoteShowsWhileRealIsChosenWhichItIsByDefault)
{
    GeneralSettingsPage* general = openGeneral();
    ASSERT_NE(general, nullptr);
    auto* latency = general->findChild<LatencyTestMethodSetting*>();
    EXPECT_EQ(latency->menu()->currentText(), QStringLiteral("Real Latency"));
    EXPECT_TRUE(latency->noteShown());
    // Entry 1 is Rtt and entry 0 is Real; going there and back checks that the note both hides and
    // returns.
    latency->menu()->activated(1);
    EXPECT_EQ(prefs->pingMode(), PingMode::Rtt);
    EXPECT_FALSE(latency->noteShown());
    latency->menu()->activated(0);
    EXPECT_EQ(prefs->pingMode(), PingMode::Real);
    EXPECT_TRUE(latency->noteShown());
}

TEST_F(GeneralSettingsTest, TheUpdateTileStandsWhereTheCallerGivesOne)
{
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given);
        // A separate copy for each pass, so the tile factory set in the second pass stays out of
        // the first.
        SettingsServices withTile = settingsServices();
        if (given)
            withTile.autoUpdateTile = [](QWidget* parent) {
                auto* tile = new QLabel(QStringLiteral("updates"), parent);
                tile->setObjectName(QStringLiteral("updateTile"));
                return tile;
            };
        // Built directly, without a window or navigator, since only the presence of the named
        // child matters.
        GeneralSettingsPage page(withTile, SettingsPlace{});
        const bool found = page.findChild<QLabel*>(QStringLiteral("updateTile")) != nullptr;
        EXPECT_EQ(found, given);
    }
}

// Start on boot against the real XDG autostart entry in a configuration home of its own.
class StartOnBootSettingTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_config.isValid());
        // An unset variable reads as empty here and is put back as empty, which the XDG
        // specification treats the same as unset.
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        // Redirected before the facility is created, so the entry lands in the temporary directory
        // and the user's own autostart folder stays untouched.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        facility = createPlatformStartOnBoot();
        facility->setUp({"Kaliro", "/opt/kaliro/kaliro", "kaliro"});
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        SettingsTest::TearDown();
    }
    // The file name has to agree with the names handed to setUp() above.
    bool entryExists() const { return QFile::exists(m_config.filePath(QStringLiteral("autostart/kaliro.desktop"))); }

    std::unique_ptr<StartOnBoot> facility;

private:
    QTemporaryDir m_config;
    QByteArray m_oldConfig;
};

TEST_F(StartOnBootSettingTest, TheSwitchWritesAndRemovesTheAutostartEntry)
{
    StartOnBootSetting setting(*prefs, *facility);
    setting.show();
    ToggleSwitch* toggle = setting.toggle();
    EXPECT_FALSE(toggle->isChecked());
    click(toggle);
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(prefs->startOnBoot());
    EXPECT_TRUE(entryExists());
    click(toggle);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(prefs->startOnBoot());
    EXPECT_FALSE(entryExists());
    // A change that succeeds shows no message.
    EXPECT_TRUE(notifier.barTexts().isEmpty());

    // The stored value is what a reopened page shows.
    prefs->setStartOnBoot(true);
    // The preference was set directly and the last click removed the entry, so a checked switch
    // here can only reflect the stored value, not the file.
    EXPECT_TRUE(StartOnBootSetting(*prefs, *facility).toggle()->isChecked());
}

// Covers both directions: from false the click tries to register, from true to unregister. Either
// way the switch and the preference must end where they began.
TEST_F(StartOnBootSettingTest, AFailedRegistrationTurnsSwitchAndPreferenceBackAndSaysWhy)
{
    for (const bool from : {false, true}) {
        SCOPED_TRACE(from);
        // Cleared at the start of each pass, because the pass before leaves the flag on.
        startOnBoot.failing = false;
        startOnBoot.enabled = from;
        prefs->setStartOnBoot(from);
        StartOnBootSetting setting(*prefs, startOnBoot);
        setting.show();
        // Set only after the widget is built and shown, so the click is the step that fails.
        startOnBoot.failing = true;
        click(setting.toggle());
        EXPECT_EQ(setting.toggle()->isChecked(), from);
        EXPECT_EQ(prefs->startOnBoot(), from);
        ASSERT_FALSE(notifier.barTexts().isEmpty());
        // The text joins the fixed prefix from changeStartOnBoot() with the reason carried by the
        // exception.
        EXPECT_EQ(notifier.barTexts().back(), QStringLiteral("Could not change start on boot: no autostart here"));
    }
}

}  // namespace
}  // namespace kaliro::frame::testing
