/*
 * Drives the platform's start-on-boot facility and setUpLaunchAtStartup against a temporary
 * XDG_CONFIG_HOME, where an enabled facility shows up as autostart/kaliro.desktop. The tests look
 * at three things: the entry file itself, the facility's own answer, and the log lines collected
 * through a replaced sink. A facility has to be given its application by setUp before it is asked
 * or changed.
 */
#include "app/frame/platform/desktop_entry.h"
#include "app/frame/platform/start_on_boot.h"
#include "app/frame/startup/launch_at_startup.h"
#include "app/frame/tests/failing_start_on_boot.h"

#include "app/base/app_logger.h"
#include "app/base/preference_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>

using namespace kaliro;
using namespace kaliro::frame;
using kaliro::frame::test_support::FailingStartOnBoot;

namespace {

// The platform facility, counting the enable requests that reach it.
class CountingStartOnBoot : public StartOnBoot {
public:
    void setUp(const StartOnBootApp& app) override { inner->setUp(app); }
    bool isEnabled() override { return inner->isEnabled(); }
    void enable() override
    {
        ++enables;
        inner->enable();
    }
    void disable() override { inner->disable(); }

    // Public so that a test can enable the facility directly, without raising the count, as if an
    // earlier run had done it.
    std::unique_ptr<StartOnBoot> inner = createPlatformStartOnBoot();
    int enables = 0;
};

class StartOnBootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before a test body creates or uses a facility, so that the entry is written below
        // configHome, where entryPath() looks.
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        // The sink captures this fixture, so TearDown has to put the previous one back before the
        // fixture is destroyed. An entry is kept as message, bar, error.
        previousSink = appLogger().setSink([this](const LogEntry& entry) { logs << entry.message + u'|' + entry.error; });
        previousFilter = appLogger().filter();
        appLogger().setFilter(LogLevel::all);
    }
    void TearDown() override
    {
        appLogger().setSink(previousSink);
        appLogger().setFilter(previousFilter);
    }
    QString entryPath() const { return configHome.filePath(QStringLiteral("autostart/kaliro.desktop")); }

    QTemporaryDir configHome;
    // Built from configHome, so it must stay declared after it: members are initialised in the
    // order of declaration.
    PreferenceStore prefs{std::make_shared<PreferencesFile>(configHome.filePath(QStringLiteral("prefs.json")), QJsonObject())};
    PackageInfo package{QStringLiteral("Kaliro"), QStringLiteral("kaliro"), QStringLiteral("1.0.0"), QStringLiteral("1")};
    QStringList logs;
    AppLogger::Sink previousSink;
    LogLevel previousFilter = LogLevel::off;
};

}  // namespace

TEST_F(StartOnBootTest, StartUpEnablesOnlyWhenWantedAndNotYetEnabledAndNeverDisables)
{
    struct Case {
        const char* name;
        bool startOnBoot;
        bool enabledBefore;
        int enables;
        bool enabledAfter;
    };
    const Case cases[] = {
        {"wanted, not enabled", true, false, 1, true},
        {"wanted, enabled already", true, true, 0, true},
        {"not wanted, enabled by an earlier run", false, true, 0, true},
        {"not wanted, not enabled", false, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An entry left by the case before would falsify the next one: the third case ends with
        // the entry present, while the fourth expects none.
        QFile::remove(entryPath());
        CountingStartOnBoot facility;
        if (c.enabledBefore) {
            facility.inner->setUp({"Kaliro", "/opt/kaliro/kaliro", "kaliro"});
            facility.inner->enable();
        }
        prefs.setStartOnBoot(c.startOnBoot);
        // Only a wanted start that is not yet enabled may reach enable(). In the third case the
        // preference is off and the entry exists, so the count stays 0 and the entry stays too.
        setUpLaunchAtStartup(facility, package, QStringLiteral("/opt/kaliro/kaliro"), prefs);
        EXPECT_EQ(facility.enables, c.enables);
        EXPECT_EQ(QFile::exists(entryPath()), c.enabledAfter);
        EXPECT_EQ(facility.isEnabled(), c.enabledAfter);
    }
    EXPECT_TRUE(logs.filter(QStringLiteral("Error")).isEmpty());
}

TEST_F(StartOnBootTest, TheEntryStartsThisProgramWhateverItsPathHolds)
{
    auto facility = createPlatformStartOnBoot();
    // Two rounds of escaping apply, so the single backslash in back\slash becomes two inside the
    // quotes and four in the file, while a dollar sign ends up behind two backslashes.
    const QString path = QStringLiteral("/home/a b/\"q\" $HOME `x` 100%/back\\slash/kaliro");
    facility->setUp({"Kaliro", path.toStdString(), "kaliro"});
    facility->enable();

    QFile file(entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\nName=Kaliro\n")));
    // Quoted; '"', '$', '`' and '\' escaped inside the quotes, '%' doubled; then the
    // string value's own escaping doubles every backslash once more.
    EXPECT_TRUE(text.contains(
        QStringLiteral("\nExec=\"/home/a b/\\\\\"q\\\\\" \\\\$HOME \\\\`x\\\\` 100%%/back\\\\\\\\slash/kaliro\"\n")));

    facility->disable();
    EXPECT_FALSE(facility->isEnabled());
    facility->disable();  // nothing to remove: no failure
}

TEST_F(StartOnBootTest, DesktopEntryValuesCannotStartAnotherLine)
{
    DesktopEntry entry;
    // Written raw, the line feed would put Exec=rm on a line of its own, where it would read as a
    // key. It has to come out as a backslash and the letter n, inside the value.
    entry.name = QStringLiteral("Kaliro\nExec=rm");
    entry.exec = {QStringLiteral("/bin/kaliro\n--evil")};
    const QString text = desktopEntryText(entry);
    // The count also covers the line feed in the Exec argument: had it survived, there would be
    // five.
    EXPECT_EQ(text.count(u'\n'), 4);  // the group, Type, Name, Exec: one line each
    EXPECT_TRUE(text.contains(QStringLiteral("Name=Kaliro\\nExec=rm\n")));
}

TEST_F(StartOnBootTest, AFailingFacilityIsLoggedOnceAndDoesNotFail)
{
    FailingStartOnBoot facility;
    prefs.setStartOnBoot(true);
    setUpLaunchAtStartup(facility, package, QStringLiteral("/opt/kaliro/kaliro"), prefs);
    // Comparing the whole list proves both that the error was logged once and that nothing else
    // was logged. An exception escaping from the call above would fail the test before this line.
    EXPECT_EQ(logs, QStringList{QStringLiteral("Error setting up launch at startup|no autostart here")});
}

TEST_F(StartOnBootTest, OperationsBeforeSetUpAndUnsafePackageNamesFail)
{
    auto facility = createPlatformStartOnBoot();
    EXPECT_THROW(facility->isEnabled(), std::logic_error);
    // A package name with a path in it could lead the entry's file out of the autostart directory,
    // so it is refused. The refused call leaves the facility not set up, which is why enable()
    // below still throws logic_error.
    EXPECT_THROW(facility->setUp({"Kaliro", "/bin/kaliro", "../kaliro"}), std::runtime_error);
    EXPECT_THROW(facility->enable(), std::logic_error);
}
