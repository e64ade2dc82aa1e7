/*
 * Drives the page's debug-log switch against a preferences store and a log directory in a
 * temporary folder. The fixture hands the page two callbacks: one counts the restart and answers
 * with a future, the other names the log directory. A test clicks the switch, drains the events,
 * then looks at the stored preference, the restart count and the directory. Since the future stays
 * open until the test completes it, the state between a click and the end of a restart can be
 * checked too.
 */
#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/base/preferences_file.h"
#include "app/base/recording_notifier.h"
#include "app/base/views/toggle_switch.h"
#include "app/logs/views/debug_log_page.h"

#include "tests/support/test_wait.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace kaliro::logs {
namespace {

// The page over a preferences file and a debug-log directory with one log in it; the
// core's restart is counted and can be held or failed.
class DebugLogPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        prefs = std::make_unique<PreferenceStore>(
            std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), QJsonObject()));
        logs = m_dir.filePath(QStringLiteral("debug_logs"));
        ASSERT_TRUE(QDir().mkpath(logs));
        QFile log(logs + QStringLiteral("/core.log"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        // The directory is not empty, so deleting it has to take its contents along; the file
        // closes when SetUp returns.
        log.write("ERR something");
    }
    DebugLogCore core()
    {
        return DebugLogCore{[this] {
                                ++restarts;
                                if (restartFails)
                                    return failedFuture(Error(QStringLiteral("the core did not start again")));
                                // Taken from the member at the moment of the restart, so a test
                                // can swap the completer between two clicks.
                                return restart.future();
                            },
                            [this] { return logs; }};
    }
    void toggle(DebugLogPage& page)
    {
        QTest::mouseClick(page.debugLogSwitch(), Qt::LeftButton);
        testenv::drainEvents();
    }

    std::unique_ptr<PreferenceStore> prefs;
    QString logs;
    int restarts = 0;
    bool restartFails = false;
    Completer<void> restart;
    RecordingNotifier notifier;

private:
    QTemporaryDir m_dir;
};

TEST_F(DebugLogPageTest, TurningOnStoresAndRestartsAndTurningOffDeletesTheLogsOnceRestarted)
{
    DebugLogPage page(*prefs, core(), nullptr);
    page.show();
    EXPECT_FALSE(page.debugLogSwitch()->isChecked());
    toggle(page);
    EXPECT_TRUE(prefs->enableDebugLog());
    EXPECT_EQ(restarts, 1);
    restart.succeed();
    testenv::drainEvents();
    EXPECT_TRUE(QDir(logs).exists());

    // The first completer has already succeeded; without a new one the second restart would be
    // over at once and the wait for it could not be seen.
    restart = Completer<void>();
    toggle(page);
    EXPECT_FALSE(page.debugLogSwitch()->isChecked());
    EXPECT_FALSE(prefs->enableDebugLog());
    EXPECT_EQ(restarts, 2);
    // The core may still be writing until it has started again without its debug log.
    EXPECT_TRUE(QDir(logs).exists());
    restart.succeed();
    EXPECT_TRUE(testenv::waitUntil([this] { return !QDir(logs).exists(); }));
    EXPECT_TRUE(notifier.barTexts().isEmpty());
}

TEST_F(DebugLogPageTest, AFailedRestartIsShownAndKeepsTheLogs)
{
    // Set before the page is built, so the switch starts on and the single click below turns it
    // off.
    prefs->setEnableDebugLog(true);
    restartFails = true;
    DebugLogPage page(*prefs, core(), new QLabel(QStringLiteral("app bar")));
    page.show();
    EXPECT_TRUE(page.debugLogSwitch()->isChecked());
    EXPECT_NE(page.findChild<QLabel*>(), nullptr);
    toggle(page);
    EXPECT_FALSE(prefs->enableDebugLog());
    EXPECT_TRUE(QDir(logs).exists());
    EXPECT_EQ(notifier.barTexts(), QStringList{QStringLiteral("the core did not start again")});
}

}  // namespace
}  // namespace kaliro::logs
