/*
 * Runs ExitCleanup, and AppExit on top of it, against a FakeExitCore and compares the exact order
 * of the calls. The runner poll writes into the same list as the core, so one list shows how
 * polls, the stop and the proxy removals interleave. Errors handed to reportError() are caught by
 * a sink the fixture installs and end up in `reports`. The second fixture adds a real window and
 * frame to check what follows the clean-up.
 */
#include "app/frame/window/app_exit.h"
#include "app/frame/window/exit_cleanup.h"
#include "app/frame/window/tests/fake_exit_core.h"

#include "app/base/recording_notifier.h"
#include "app/base/report_error.h"
#include "tests/support/test_wait.h"

#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace kaliro::frame::testing {
namespace {

using core_control::ElvoStatus;

class ExitCleanupTest : public ::testing::Test {
protected:
    ExitCleanupTest()
    {
        // The sink captures this fixture, so the destructor has to put the previous one back; a
        // later report would otherwise call into a destroyed object.
        m_previousSink = setErrorReportSink([this](const QString& tag, const QString& error) { reports << tag + ": " + error; });
    }
    ~ExitCleanupTest() override { setErrorReportSink(m_previousSink); }

    // Each call builds a new ExitCleanup and destroys the one before, so a returned reference is
    // good only until the next call.
    ExitCleanup& cleanup()
    {
        m_cleanup = std::make_unique<ExitCleanup>(ExitCleanup::Options{core, prefs,
                                                                       [this] {
                                                                           ++polls;
                                                                           core.calls << QStringLiteral("poll");
                                                                           return runnerStatus;
                                                                       },
                                                                       [this] { return elevated; }});
        return *m_cleanup;
    }

    QTemporaryDir dir;
    // Needs `dir` declared above it, since the path is taken from it during construction.
    PreferenceStore prefs{std::make_shared<PreferencesFile>(dir.filePath(QStringLiteral("preferences.json")), QJsonObject{})};
    FakeExitCore core;
    ElvoStatus runnerStatus = ElvoStatus::disconnected;
    bool elevated = false;
    int polls = 0;
    QStringList reports;

private:
    // Declared after `core` and `prefs`, which it refers to, so it is destroyed before them.
    std::unique_ptr<ExitCleanup> m_cleanup;
    ErrorReportSink m_previousSink;
};

TEST_F(ExitCleanupTest, StopsOnlyAConnectedTunRunOfAProcessThatIsNotElevated)
{
    struct Case {
        ElvoStatus runner;
        std::optional<InboundMode> inbound;  // none: never stored
        bool elevated;
        bool proxySet;
        QStringList calls;
    };
    // The last poll of each list comes from removeSystemProxy(), which polls the runner once more
    // before it completes, even when no proxy is set.
    const QStringList stopThenPoll{"setExiting", "poll", "stop", "poll"};
    const QStringList pollTwice{"setExiting", "poll", "poll"};
    // The preferences are not reset between cases, so the case without a stored mode has to come
    // first. It expects a stop, which means that a mode never stored reads as TUN.
    const Case cases[] = {
        {ElvoStatus::connected, std::nullopt, false, false, stopThenPoll},
        {ElvoStatus::connected, InboundMode::tun, false, false, stopThenPoll},
        {ElvoStatus::connected, InboundMode::tun, true, false, pollTwice},
        {ElvoStatus::connected, InboundMode::systemProxy, false, true, {"setExiting", "poll", "removeSystemProxy", "poll"}},
        {ElvoStatus::connected, InboundMode::wfp, false, false, pollTwice},
        {ElvoStatus::connecting, InboundMode::tun, false, false, pollTwice},
        {ElvoStatus::disconnected, InboundMode::tun, false, false, pollTwice},
        {ElvoStatus::connected, InboundMode::tun, false, true, {"setExiting", "poll", "stop", "removeSystemProxy", "poll"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << core_control::elvoStatusText(c.runner).toStdString() << " elevated "
                                          << c.elevated << " proxy " << c.proxySet);
        // A fresh fake drops the calls of the case before; the object stays at the same address.
        core = FakeExitCore();
        if (c.inbound)
            prefs.setInboundMode(*c.inbound);
        runnerStatus = c.runner;
        elevated = c.elevated;
        core.proxySet = c.proxySet;
        const ExitCleanupOutcome outcome = testenv::get(cleanup().beforeExitCleanup());
        EXPECT_EQ(core.calls, c.calls);
        EXPECT_FALSE(core.proxySet);
        EXPECT_FALSE(outcome.proxyRemovalError);
        EXPECT_TRUE(reports.isEmpty());
    }
}

TEST_F(ExitCleanupTest, RetriesTheProxyRemovalOnceAndReportsWhatStillFails)
{
    runnerStatus = ElvoStatus::connected;
    prefs.setInboundMode(InboundMode::systemProxy);
    core.proxySet = true;
    // One queued error: the first attempt fails with "busy", the second finds the queue empty and
    // succeeds. A first failure is only logged as a warning, so nothing is reported.
    core.removeErrors = {QStringLiteral("busy")};
    EXPECT_FALSE(testenv::get(cleanup().beforeExitCleanup()).proxyRemovalError);
    EXPECT_EQ(core.calls.count(QStringLiteral("removeSystemProxy")), 2);
    EXPECT_FALSE(core.proxySet);
    EXPECT_TRUE(reports.isEmpty());

    core.calls.clear();
    core.proxySet = true;
    // Now both attempts fail, and only the last error, "denied", reaches the outcome and the
    // report. The closing poll still appears once, because the first attempt hands over to the
    // second without finishing itself.
    core.removeErrors = {QStringLiteral("busy"), QStringLiteral("denied")};
    EXPECT_EQ(testenv::get(cleanup().beforeExitCleanup()).proxyRemovalError, QStringLiteral("denied"));
    EXPECT_EQ(core.calls, QStringList({"setExiting", "poll", "removeSystemProxy", "removeSystemProxy", "poll"}));
    // The flag is cleared only after a removal that succeeded.
    EXPECT_TRUE(core.proxySet);
    EXPECT_EQ(reports, QStringList{"_beforeExitCleanup: denied"});
}

TEST_F(ExitCleanupTest, AFailedStopIsReportedAndTheProxyIsStillRemoved)
{
    runnerStatus = ElvoStatus::connected;
    core.proxySet = true;
    // No inbound mode is stored, so the run counts as TUN and the stop is asked for. Its error
    // goes to the report alone; the outcome carries only proxy removal errors.
    core.stopError = QStringLiteral("runner refused");
    EXPECT_FALSE(testenv::get(cleanup().beforeExitCleanup()).proxyRemovalError);
    EXPECT_EQ(core.calls, QStringList({"setExiting", "poll", "stop", "removeSystemProxy", "poll"}));
    EXPECT_EQ(reports, QStringList{"_beforeExitCleanup: runner refused"});
}

// Adds a shown window whose frame prevents closing and counts close requests, so a test can tell
// an exit that closes the window from one that merely asks to close it.
class AppExitTest : public ExitCleanupTest {
protected:
    AppExitTest()
    {
        window.resize(400, 300);
        window.show();
        frame.setPreventClose(true);
        QObject::connect(&frame, &WindowFrame::closeRequested, [this] { ++closeRequests; });
    }

    QWidget window;
    WindowFrame frame{&window};
    RecordingNotifier notifier;
    int closeRequests = 0;
};

TEST_F(AppExitTest, ExitCleansUpThenRemovesTheTrayAndClosesTheWindow)
{
    runnerStatus = ElvoStatus::connected;
    core.proxySet = true;
    // Both removals have to fail for an error to reach AppExit, which then shows it in a dialog.
    core.removeErrors = {QStringLiteral("busy"), QStringLiteral("denied")};
    AppExit exit(cleanup(), frame);
    QStringList order;
    // Notes how many dialogs exist at the moment the tray icon goes: "dialogs: 1" proves that the
    // error was shown first.
    exit.setRemoveTrayIcon([&] { order << QStringLiteral("tray removed, dialogs: %1").arg(notifier.dialogs().size()); });
    QObject::connect(&frame, &WindowFrame::closeRequested, [&] { order << QStringLiteral("close requested"); });

    const QFuture<void> first = exit.exitApp();
    // Asked for while the first exit may still be running: it has to join that one, so `stop` is
    // counted once and both futures are finished together.
    const QFuture<void> second = exit.exitApp();
    testenv::get(first);
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(core.calls.count(QStringLiteral("stop")), 1);
    ASSERT_EQ(notifier.dialogs().size(), 1u);
    EXPECT_TRUE(notifier.dialogs()[0].text.contains(QStringLiteral("denied")));
    EXPECT_EQ(order, QStringList{"tray removed, dialogs: 1"});
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(closeRequests, 0);
}

TEST_F(AppExitTest, SessionEndLiftsPreventCloseAtOnceAndAnswersAfterTheCleanUp)
{
    runnerStatus = ElvoStatus::connected;
    AppExit exit(cleanup(), frame);
    // The fake's notice is still unanswered here, which holds the clean-up at its first step:
    // preventClose is already lifted, yet setExiting has not been called.
    const QFuture<void> answered = exit.notifyShutdown();
    EXPECT_FALSE(frame.preventClose());
    testenv::drainEvents();
    EXPECT_FALSE(answered.isFinished());
    EXPECT_EQ(core.calls, QStringList{"notifyShutdown"});

    // Finishing the notice ends that step, and only then does the ordinary clean-up run, with a
    // stop because the unset mode reads as TUN.
    core.shutdownNotice.start();
    core.shutdownNotice.finish();
    testenv::get(answered);
    EXPECT_EQ(core.calls, QStringList({"notifyShutdown", "setExiting", "poll", "stop", "poll"}));
    // The host's close now ends the program.
    EXPECT_TRUE(window.close());
    EXPECT_EQ(closeRequests, 0);
}

}  // namespace
}  // namespace kaliro::frame::testing
