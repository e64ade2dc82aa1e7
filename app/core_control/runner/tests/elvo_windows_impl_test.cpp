/*
 * Drives ElvoWindowsImpl against the development core in this process and checks how library state
 * texts, starts, stops and failures turn into a status, a runner and a published sequence. The
 * tests script the library through DevCore: a state text for one poll, a call that fails, or a
 * call held halfway. A new object's status is unknown, so tests that start a core poll first to
 * reach disconnected. Tests in the fixture share one elevated setup, while the elevation and
 * registration tests build their own object.
 */
#include "app/core_control/library/core_library_path.h"
#include "app/core_control/runner/console.h"
#include "app/core_control/runner/core_runner_error.h"
#include "app/core_control/runner/elvo_windows_facade.h"
#include "app/core_control/runner/elvo_windows_impl.h"
#include "app/core_control/runner/service_core_runner.h"
#include "app/core_control/runner/tests/dev_core_fixture.h"
#include "app/core_control/runner/tests/status_recorder.h"
#include "app/core_control/runner/worker_core_runner.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;
using S = ElvoStatus;

namespace {

// Lets a test compare the runner as a plain value; none stands for a null runner and also for one
// of neither known type.
enum class RunnerKind { none, worker, service };

RunnerKind kindOf(const CoreRunner* runner)
{
    if (!runner)
        return RunnerKind::none;
    if (dynamic_cast<const WorkerCoreRunner*>(runner))
        return RunnerKind::worker;
    return dynamic_cast<const ServiceCoreRunner*>(runner) ? RunnerKind::service : RunnerKind::none;
}

class ElvoWindowsImplTest : public ::testing::Test {
protected:
    void SetUp() override { DevCore::instance().reset(); }
    void TearDown() override
    {
        // Reset comes first and the events are drained while impl still exists, so that work
        // already queued runs here and not during the next test.
        DevCore::instance().reset();
        drainEvents();
    }

    // The library reports `text` as its state at the next poll.
    void libraryReports(const char* text) { DevCore::instance().fail("GetElvoStatus", text, 1); }

    // Answers as elevated, so start() uses the worker even for a TUN configuration; in this
    // fixture a service runner comes only from polling.
    ElvoWindowsImpl impl{DevCore::instance().bindings(), elevationQuery(true)};
};

struct PollCase {
    const char* text;
    ElvoStatus expected;
    // The runner that one poll must leave on an object that had none before.
    RunnerKind runner;
    // Whether the text is expected on the console, which happens for texts the mapping does not
    // know.
    bool printed;
};

class PollStatusTable : public ElvoWindowsImplTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollStatusTable, MapsTheLibraryStateAndAssumesTheServiceForACoreWithoutRunner)
{
    const PollCase c = GetParam();
    ConsoleCapture console;
    // The check below uses the difference, so frees counted before this poll do not matter.
    const auto freesBefore = DevCore::instance().frees();
    libraryReports(c.text);
    impl.pollStatus();
    EXPECT_EQ(impl.currentStatus(), c.expected);
    EXPECT_EQ(kindOf(impl.runner()), c.runner);
    EXPECT_EQ(DevCore::instance().frees() - freesBefore, 1) << "the state text is freed exactly once";
    EXPECT_EQ(DevCore::instance().badFrees(), 0);
    // With "paused" the only line is "getElvoStatus: paused"; with "running" the list must be
    // empty.
    EXPECT_EQ(console.lines(), c.printed ? QStringList{QStringLiteral("getElvoStatus: ") + QLatin1String(c.text)} : QStringList());
}

// A running, starting or stopping core that this object did not start is taken to be the
// service's. "Running" with a capital is there to show that the match is case-sensitive.
INSTANTIATE_TEST_SUITE_P(Texts, PollStatusTable,
                         ::testing::Values(PollCase{"running", S::connected, RunnerKind::service, false},
                                           PollCase{"stopped", S::disconnected, RunnerKind::none, false},
                                           PollCase{"starting", S::connecting, RunnerKind::service, false},
                                           PollCase{"stopping", S::disconnecting, RunnerKind::service, false},
                                           PollCase{"unknown", S::unknown, RunnerKind::none, false},
                                           // unrecognised: printed, status left as it was (unknown)
                                           PollCase{"paused", S::unknown, RunnerKind::none, true},
                                           PollCase{"Running", S::unknown, RunnerKind::none, true}),
                         [](const ::testing::TestParamInfo<PollCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names. The index keeps them distinct, so the first case is
                             // 0_running; a text that does not begin with a letter is named blank.
                             return std::to_string(info.index) + "_" + (std::isalpha(info.param.text[0]) ? info.param.text : "blank");
                         });

TEST_F(ElvoWindowsImplTest, AnUnrecognisedStateIsPrintedAndChangesNothing)
{
    libraryReports("running");
    impl.pollStatus();
    ConsoleCapture console;
    // A single space counts as unrecognised, which is why the expected line ends in two spaces:
    // one from the prefix and one from the text.
    libraryReports(" ");
    impl.pollStatus();
    EXPECT_EQ(impl.currentStatus(), S::connected);
    EXPECT_EQ(kindOf(impl.runner()), RunnerKind::service);
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("getElvoStatus:  ")});
}

TEST_F(ElvoWindowsImplTest, StoppedDropsTheRunnerAndEveryPollIsPublished)
{
    // The recorder receives the current status on subscribing, hence the leading unknown. The two
    // polls that read "running" give two connected entries, so equal statuses are not merged.
    StatusRecorder recorder(impl.statusStream());
    libraryReports("running");
    impl.pollStatus();
    libraryReports("running");
    impl.pollStatus();
    impl.pollStatus();  // the development core itself: nothing runs
    drainEvents();
    EXPECT_EQ(kindOf(impl.runner()), RunnerKind::none);
    EXPECT_EQ(recorder.statuses(), (std::vector{S::unknown, S::connected, S::connected, S::disconnected}));
}

TEST_F(ElvoWindowsImplTest, StatusPollsEveryTime)
{
    libraryReports("starting");
    EXPECT_EQ(impl.status(), S::connecting);
    // The scripted text served one call only, so this one gets the idle core's own "stopped". A
    // cached status would still read connecting.
    EXPECT_EQ(impl.status(), S::disconnected);
}

TEST_F(ElvoWindowsImplTest, StartAndStopThroughTheWorker)
{
    impl.pollStatus();
    StatusRecorder recorder(impl.statusStream());
    const zuel::ElvoConfig config = runnableConfig();

    const auto started = impl.start(config, std::nullopt);
    ASSERT_TRUE(waitFor(started));
    EXPECT_EQ(failureOf(started), QString());
    EXPECT_EQ(kindOf(impl.runner()), RunnerKind::worker);
    EXPECT_TRUE(portAccepts(config.grpc().port()));
    // This poll publishes a second connected, which the recorded sequence below has to include.
    EXPECT_EQ(impl.status(), S::connected);

    const auto stopped = impl.stop();
    ASSERT_TRUE(waitFor(stopped));
    EXPECT_EQ(failureOf(stopped), QString());
    EXPECT_EQ(kindOf(impl.runner()), RunnerKind::none);
    EXPECT_FALSE(portAccepts(config.grpc().port()));
    drainEvents();
    // In order: disconnected on subscribing, connecting and connected from start(), connected
    // again from the status() call, then disconnecting and disconnected from stop().
    EXPECT_EQ(recorder.statuses(),
              (std::vector{S::disconnected, S::connecting, S::connected, S::connected, S::disconnecting, S::disconnected}));
    EXPECT_EQ(DevCore::instance().callCount("Start"), 1);
    EXPECT_EQ(DevCore::instance().callCount("Stop"), 1);
    EXPECT_EQ(DevCore::instance().callCount("StartService"), 0);
}

TEST_F(ElvoWindowsImplTest, APollDuringAStartOrStopNeitherDropsTheRunnerNorMovesBack)
{
    impl.pollStatus();
    // Held before start() is called, so that the worker blocks inside the export and the
    // transition stays open for the polls below.
    DevCore::instance().hold("Start");
    const auto started = impl.start(runnableConfig(), std::nullopt);
    // Without this wait the polls could run before the worker has entered the library, and the
    // direct state read further down could not count on "starting".
    ASSERT_TRUE(waitUntil([] { return DevCore::instance().callCount("Start") == 1; }));
    // "stopped" is what the library says before the worker has entered Start.
    for (const char* text : {"stopped", "starting", "unknown"}) {
        // Each text would change something outside a transition: "stopped" drops the runner and
        // "unknown" changes the status. While start() is pending, its own outcome decides.
        libraryReports(text);
        impl.pollStatus();
        EXPECT_EQ(impl.currentStatus(), S::connecting) << text;
        EXPECT_EQ(kindOf(impl.runner()), RunnerKind::worker) << text;
    }
    // Read past impl: the scripted texts are used up, so this is the core's real state and shows
    // that the start is still under way.
    EXPECT_EQ(readElvoStatus(*DevCore::instance().bindings()), QStringLiteral("starting"));
    DevCore::instance().release("Start");
    ASSERT_TRUE(waitFor(started));
    EXPECT_EQ(failureOf(started), QString());
    // Once the start has finished, polls count again.
    EXPECT_EQ(impl.status(), S::connected);

    DevCore::instance().hold("Stop");
    const auto stopped = impl.stop();
    ASSERT_TRUE(waitUntil([] { return DevCore::instance().callCount("Stop") == 1; }));
    // The mirror case: "running" must not move the status back to connected, and "stopped" must
    // not drop the worker before its own stop has completed.
    for (const char* text : {"running", "stopping", "stopped"}) {
        libraryReports(text);
        impl.pollStatus();
        EXPECT_EQ(impl.currentStatus(), S::disconnecting) << text;
        EXPECT_EQ(kindOf(impl.runner()), RunnerKind::worker) << text;
    }
    DevCore::instance().release("Stop");
    ASSERT_TRUE(waitFor(stopped));
    EXPECT_EQ(failureOf(stopped), QString());
    EXPECT_EQ(impl.status(), S::disconnected);
}

TEST_F(ElvoWindowsImplTest, AStartWhileConnectingIsRefusedAndChangesNothing)
{
    impl.pollStatus();
    DevCore::instance().hold("Start");
    const auto first = impl.start(runnableConfig(), std::nullopt);
    // Subscribed after the first start, so its first entry is connecting. A refused start that
    // published anything would add a second one.
    StatusRecorder recorder(impl.statusStream());
    const auto second = impl.start(runnableConfig(), std::nullopt);
    // The refusal is already in the future when start() returns, while the first start is still
    // held.
    ASSERT_TRUE(second.isFinished());
    EXPECT_EQ(failureOf(second), QStringLiteral("Elvo is not stopped"));
    drainEvents();
    EXPECT_EQ(recorder.statuses(), std::vector{S::connecting});
    DevCore::instance().release("Start");
    ASSERT_TRUE(waitFor(first));
    EXPECT_EQ(DevCore::instance().callCount("Start"), 1);
    // Ends the core, which would otherwise keep running in this process into the next test.
    ASSERT_TRUE(waitFor(impl.stop()));
}

TEST_F(ElvoWindowsImplTest, AFailedStartClosesTheWorkerAndReportsDisconnected)
{
    impl.pollStatus();
    // Fails one call only, so the error comes from the library and travels through the worker to
    // the caller's future.
    DevCore::instance().fail("Start", "address already in use", 1);
    ConsoleCapture console;
    StatusRecorder recorder(impl.statusStream());
    const auto started = impl.start(runnableConfig(), std::nullopt);
    ASSERT_TRUE(waitFor(started));
    EXPECT_TRUE(failureOf(started).contains(QStringLiteral("address already in use")));
    EXPECT_EQ(kindOf(impl.runner()), RunnerKind::none);
    drainEvents();
    // The failed start passes through connecting and ends at disconnected, not unknown, so another
    // start would be accepted.
    EXPECT_EQ(recorder.statuses(), (std::vector{S::disconnected, S::connecting, S::disconnected}));
    EXPECT_GE(console.count(QStringLiteral("address already in use")), 1);
    EXPECT_EQ(console.count(QStringLiteral("shutdown isolate")), 1) << "the worker was ended";
}

TEST_F(ElvoWindowsImplTest, StopWhenStoppedOnlyPrints)
{
    impl.pollStatus();
    ConsoleCapture console;
    const auto stopped = impl.stop();
    // Finished on return and without an error: stopping a stopped core is no failure, and the zero
    // call counts show that the library was not asked.
    EXPECT_TRUE(stopped.isFinished());
    EXPECT_EQ(failureOf(stopped), QString());
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("Elvo is already stopped")});
    EXPECT_EQ(DevCore::instance().callCount("Stop"), 0);
    EXPECT_EQ(DevCore::instance().callCount("StopService"), 0);
}

TEST_F(ElvoWindowsImplTest, AFailedStopLeavesUnknownAndKeepsTheRunner)
{
    impl.pollStatus();
    ASSERT_TRUE(waitFor(impl.start(runnableConfig(), std::nullopt)));
    // The failure hits one call and leaves the core running, so the runner must survive: it is
    // what the next stop() goes through.
    DevCore::instance().fail("Stop", "stuck", 1);
    const auto stopped = impl.stop();
    ASSERT_TRUE(waitFor(stopped));
    EXPECT_EQ(failureOf(stopped), QStringLiteral("stuck"));
    EXPECT_EQ(impl.currentStatus(), S::unknown);
    EXPECT_EQ(kindOf(impl.runner()), RunnerKind::worker);
    // Unknown is not disconnected, so a start is refused here as well.
    EXPECT_EQ(failureOf(impl.start(runnableConfig(), std::nullopt)), QStringLiteral("Elvo is not stopped"));

    // The next stop gets through; the core still runs, so a poll first reads connected.
    EXPECT_EQ(impl.status(), S::connected);
    // The scripted failure is used up, so this stop reaches the core.
    ASSERT_TRUE(waitFor(impl.stop()));
    EXPECT_EQ(impl.status(), S::disconnected);
}

TEST_F(ElvoWindowsImplTest, ATunConfigurationInAnElevatedProcessRunsInTheWorker)
{
    impl.pollStatus();
    // A start through the service would have to read this file, which does not exist; the worker
    // is given the configuration itself.
    ASSERT_TRUE(waitFor(impl.start(runnableConfig(true), QStringLiteral("/nonexistent/config"))));
    EXPECT_EQ(kindOf(impl.runner()), RunnerKind::worker);
    EXPECT_EQ(DevCore::instance().callCount("StartService"), 0);
    ASSERT_TRUE(waitFor(impl.stop()));
}

TEST(ElvoWindowsImplElevation, KeepsOnlyASuccessfulAnswer)
{
    int asked = 0;
    bool failNext = true;
    ElvoWindowsImpl impl(DevCore::instance().bindings(), [&]() -> QFuture<bool> {
        ++asked;
        // Yields true once and then false, so the first question fails and later ones are
        // answered.
        if (std::exchange(failNext, false)) {
            QPromise<bool> promise;
            promise.start();
            // The error is stored in a future that is already finished, so it reaches impl through
            // the future and not as a throw from the query.
            promise.setException(std::make_exception_ptr(std::runtime_error("channel-error")));
            promise.finish();
            return promise.future();
        }
        return QtFuture::makeReadyFuture(false);
    });
    const auto first = impl.isRunningAsAdmin();
    ASSERT_TRUE(waitFor(first));
    EXPECT_EQ(failureOf(first), QStringLiteral("channel-error"));
    const auto second = impl.isRunningAsAdmin();
    ASSERT_TRUE(waitFor(second));
    EXPECT_FALSE(second.result());
    const auto third = impl.isRunningAsAdmin();
    ASSERT_TRUE(waitFor(third));
    EXPECT_FALSE(third.result());
    // Three calls but two questions: the failure was not kept, so the second call asked again, and
    // the third reused the second's false.
    EXPECT_EQ(asked, 2);
}

TEST(ElvoWindowsImplElevation, AFailedQuestionFailsTheStartOfATunConfiguration)
{
    ElvoWindowsImpl impl(DevCore::instance().bindings(), []() -> QFuture<bool> {
        QPromise<bool> promise;
        promise.start();
        promise.setException(std::make_exception_ptr(std::runtime_error("Unable to establish connection")));
        promise.finish();
        return promise.future();
    });
    impl.pollStatus();
    // With a TUN configuration the elevation answer decides between worker and service. Without an
    // answer neither is chosen, and the start fails with the question's own error.
    const auto started = impl.start(runnableConfig(true), QStringLiteral("/tmp/config"));
    ASSERT_TRUE(waitFor(started));
    EXPECT_EQ(failureOf(started), QStringLiteral("Unable to establish connection"));
    EXPECT_EQ(impl.currentStatus(), S::disconnected);
    EXPECT_EQ(kindOf(impl.runner()), RunnerKind::none);
}

TEST(ElvoWindowsRegistration, WithoutTheLibraryAStartFailsClearlyAndReportsDisconnected)
{
    // Built before the path is changed: runnableConfig() creates DevCore, whose constructor sets
    // the base directory and would undo the next call if this test ran first.
    const zuel::ElvoConfig config = runnableConfig();
    ConsoleCapture console;
    setCoreLibraryBaseDirectory(QStringLiteral("/nonexistent"));
    std::unique_ptr<ElvoWindowsImpl> impl(ElvoWindowsImpl::registerInstance(elevationQuery(true)));
    // The base directory is process-wide, so it is put back at once. The start below still fails,
    // which shows that the failed load stays with the instance.
    setCoreLibraryBaseDirectory(binDirectory());
    ASSERT_FALSE(console.lines().isEmpty());
    EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral("Failed to register plugin elvo_windows: ")));
    EXPECT_EQ(ElvoWindowsPlatform::instance(), impl.get());
    EXPECT_EQ(impl->currentStatus(), S::disconnected);

    StatusRecorder recorder(impl->statusStream());
    const auto started = ElvoWindowsFacade::start(config, std::nullopt);
    ASSERT_TRUE(started.isFinished());
    EXPECT_TRUE(failureOf(started).startsWith(QStringLiteral("the core library could not be loaded: ")));
    drainEvents();
    // The first entry is the current status on subscribing, the second comes from the failed
    // start, which publishes disconnected without passing through connecting.
    EXPECT_EQ(recorder.statuses(), (std::vector{S::disconnected, S::disconnected}));
    // Destroying the instance also unregisters it, so the facade then answers with its own error.
    impl.reset();
    EXPECT_EQ(ElvoWindowsPlatform::instance(), nullptr);
    EXPECT_EQ(failureOf(ElvoWindowsFacade::stop()), QStringLiteral("elvo_windows is not registered"));
}

}  // namespace
