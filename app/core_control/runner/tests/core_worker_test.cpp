/*
 * Exercises the worker client, the runner built on it and the exit trampoline against the DevCore
 * library. That library is shared by the whole process and its core can outlive a worker, so the
 * fixture resets it around each test, and tests that leave a core running stop it through a second
 * client. Console lines show when a worker has ended, and the counts of frees show that each
 * library text is released once.
 */
#include "app/core_control/runner/console.h"
#include "app/core_control/runner/core_exit_trampoline.h"
#include "app/core_control/runner/core_runner_error.h"
#include "app/core_control/runner/core_worker_client.h"
#include "app/core_control/runner/elvo_windows_impl.h"
#include "app/core_control/runner/tests/dev_core_fixture.h"
#include "app/core_control/runner/worker_core_runner.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <thread>

using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;

namespace {


// Built with an explicit size, since serialized bytes may contain zeros at which a C string would
// end.
QByteArray serialized(const zuel::ElvoConfig& config)
{
    const std::string bytes = config.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

class CoreWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { DevCore::instance().reset(); }
    void TearDown() override
    {
        // What the test left queued on the main loop is run here, so that it does not run in the
        // middle of the next test.
        DevCore::instance().reset();
        drainEvents();
    }
};

TEST_F(CoreWorkerTest, AnswersEachRequestUnderItsId)
{
    ConsoleCapture console;
    auto worker = CoreWorkerClient::spawn();
    const zuel::ElvoConfig config = runnableConfig();
    // Sent before the worker has told its address: they wait for it, in order.
    const auto started = worker->request(serialized(config));
    const auto stopped = worker->stop();
    // Both still count as pending: answers reach this thread through its event loop, which has not
    // run since spawn().
    EXPECT_EQ(worker->pendingCount(), 2u);
    // Waiting for the stop is enough. The worker takes the commands in order and the answers are
    // settled in order, so the start has finished by then.
    ASSERT_TRUE(waitFor(stopped));
    EXPECT_TRUE(started.isFinished());
    EXPECT_EQ(failureOf(started), QString());
    EXPECT_EQ(failureOf(stopped), QString());
    EXPECT_EQ(worker->pendingCount(), 0u);
    // The destructor joins the worker, so its last console line is written before the lines are
    // read.
    worker.reset();
    const QStringList lines = console.lines();
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("current working directory: ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("pathToLib: ")));
    EXPECT_EQ(lines.last(), QStringLiteral("shutdown isolate"));
}

TEST_F(CoreWorkerTest, AFailedStartComesBackAsARemoteErrorWithAnEmptyStack)
{
    DevCore::instance().fail("Start", "invalid inbound", 1);
    auto worker = CoreWorkerClient::spawn();
    const auto started = worker->request(serialized(runnableConfig()));
    ASSERT_TRUE(waitFor(started));
    try {
        // waitForFinished() rethrows the stored exception; it is not const, hence the copy of the
        // future.
        QFuture<void>(started).waitForFinished();
        FAIL() << "the start succeeded";
    } catch (const RemoteError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("invalid inbound"));
        EXPECT_TRUE(e.stackText().isEmpty());
    }
}

TEST_F(CoreWorkerTest, ClosingFailsWhatIsPendingAndRefusesWhatComesLater)
{
    DevCore::instance().hold("Start");
    auto worker = CoreWorkerClient::spawn();
    const auto started = worker->request(serialized(runnableConfig()));
    // Closing only once the library is inside Start makes the request one that the worker has
    // taken but not answered.
    ASSERT_TRUE(waitUntil([] { return DevCore::instance().callCount("Start") == 1; }));
    worker->close();
    // The second close must return at once and change nothing.
    worker->close();
    // The client fails the request itself: the worker is still held in Start, and the response
    // port is already closed.
    ASSERT_TRUE(waitFor(started));
    EXPECT_EQ(failureOf(started), QStringLiteral("Isolate closed"));
    const auto late = worker->stop();
    // No wait is needed here, because a closed client refuses before it queues anything.
    ASSERT_TRUE(late.isFinished());
    EXPECT_EQ(failureOf(late), QStringLiteral("Closed"));

    // The worker is still inside Start; the join waits for it.
    DevCore::instance().release("Start");
    worker.reset();
    // Closing sends a shutdown command and no stop, so the library's Stop was not called.
    EXPECT_EQ(DevCore::instance().callCount("Stop"), 0);
    // The core that the held Start began is still up in the library: end it.
    auto cleanup = CoreWorkerClient::spawn();
    ASSERT_TRUE(waitFor(cleanup->stop()));
}

TEST_F(CoreWorkerTest, DroppingARunnerEndsAndJoinsItsWorker)
{
    ConsoleCapture console;
    auto runner = std::make_unique<WorkerCoreRunner>();
    ASSERT_TRUE(waitFor(runner->start(runnableConfig(), std::nullopt)));
    ASSERT_TRUE(runner->hasWorker());
    EXPECT_EQ(console.count(QStringLiteral("shutdown isolate")), 0);
    runner.reset();  // returns only once the worker thread has ended
    EXPECT_EQ(console.count(QStringLiteral("shutdown isolate")), 1);

    // Dropping the runner is not a stop: the core still runs in the library.
    EXPECT_EQ(readElvoStatus(*DevCore::instance().bindings()), QStringLiteral("running"));
    auto cleanup = CoreWorkerClient::spawn();
    ASSERT_TRUE(waitFor(cleanup->stop()));
}

TEST_F(CoreWorkerTest, AStopEndsTheWorkerAndTheNextStartSpawnsANewOne)
{
    ConsoleCapture console;
    WorkerCoreRunner runner;
    for (int run = 1; run <= 2; ++run) {
        ASSERT_TRUE(waitFor(runner.start(runnableConfig(), std::nullopt)));
        EXPECT_TRUE(runner.hasWorker());
        ASSERT_TRUE(waitFor(runner.stop()));
        EXPECT_FALSE(runner.hasWorker());
        // The line appears once per worker: 1 after the first stop and 2 after the second, so the
        // second start had a worker of its own.
        EXPECT_EQ(console.count(QStringLiteral("shutdown isolate")), run);
    }
}

TEST_F(CoreWorkerTest, AStopWithoutWorkerFails)
{
    WorkerCoreRunner runner;
    EXPECT_EQ(failureOf(runner.stop()), QStringLiteral("the core worker is not running"));
    // A configPath alone does not do: the worker runner needs `config`, while the service runner
    // needs the path.
    EXPECT_EQ(failureOf(runner.start(std::nullopt, QStringLiteral("/tmp/config"))), QStringLiteral("config is required"));
}

TEST_F(CoreWorkerTest, TheCoreEndingOnItsOwnCallsBackFromALibraryThreadAndIsNoticedByAPoll)
{
    // Answering "elevated" keeps the start on the worker runner whether or not the configuration
    // has a TUN block.
    ElvoWindowsImpl impl(DevCore::instance().bindings(), elevationQuery(true));
    // Moves the status from its initial unknown to disconnected; the start below would be refused
    // otherwise.
    impl.pollStatus();
    ASSERT_TRUE(waitFor(impl.start(runnableConfig(), std::nullopt)));
    // Captured from here on, so the counts below cover the core's own exit and not the start.
    ConsoleCapture console;
    const auto freesBefore = DevCore::instance().frees();

    DevCore::instance().exitOnItsOwn("tun device lost");
    ASSERT_TRUE(waitUntil([&] { return console.count(QStringLiteral("onExit called")) == 1; }));
    EXPECT_EQ(DevCore::instance().frees() - freesBefore, 1) << "the exit message is freed once, on the calling thread";
    EXPECT_EQ(DevCore::instance().badFrees(), 0);
    // The exit call itself has disarmed the trampoline; no stop was made.
    EXPECT_FALSE(CoreExitTrampoline::armed());

    // Nothing on the main side reacts to the exit message; the next poll does.
    EXPECT_EQ(impl.currentStatus(), ElvoStatus::connected);
    // This poll finds the core stopped, and setStatus drops the runner. That joins the worker, so
    // its shutdown line is already there for the count below.
    EXPECT_EQ(impl.status(), ElvoStatus::disconnected);
    EXPECT_EQ(impl.runner(), nullptr);
    EXPECT_EQ(console.count(QStringLiteral("shutdown isolate")), 1);
}

TEST_F(CoreWorkerTest, AnExitCallAfterStopHasReturnedIsFreedAndDropped)
{
    ConsoleCapture console;
    WorkerCoreRunner runner;
    ASSERT_TRUE(waitFor(runner.start(runnableConfig(), std::nullopt)));
    EXPECT_TRUE(CoreExitTrampoline::armed());
    ASSERT_TRUE(waitFor(runner.stop()));
    EXPECT_FALSE(CoreExitTrampoline::armed());

    const auto freesBefore = DevCore::instance().frees();
    char* late = DevCore::instance().libraryText();
    std::thread libraryThread([late] { CoreExitTrampoline::onExit(late); });
    libraryThread.join();
    // An exit message queued in spite of the stop would be delivered now and show up in the
    // console count.
    drainEvents();
    EXPECT_EQ(DevCore::instance().frees() - freesBefore, 1);
    EXPECT_EQ(DevCore::instance().badFrees(), 0);
    EXPECT_EQ(console.count(QStringLiteral("onExit called")), 0);
}

TEST_F(CoreWorkerTest, OnlyTheFirstExitCallOfARunIsDelivered)
{
    std::vector<CoreExitedCommand> received;
    // This port takes the place of a worker's, so the commands sent by the trampoline arrive on
    // the test's own thread.
    MessagePort<WorkerCommand> port([&](WorkerCommand command) {
        if (auto* exited = std::get_if<CoreExitedCommand>(&command))
            received.push_back(*exited);
    });
    CoreExitTrampoline::arm(DevCore::instance().bindings(), port.address());
    const auto freesBefore = DevCore::instance().frees();
    char* first = DevCore::instance().libraryText();
    char* second = DevCore::instance().libraryText();
    std::thread a([first] { CoreExitTrampoline::onExit(first); });
    // Joined before the second thread begins, which fixes the call that counts as the first.
    a.join();
    std::thread b([second] { CoreExitTrampoline::onExit(second); });
    b.join();
    CoreExitTrampoline::onExit(nullptr);  // a null text is reported, never freed
    ASSERT_TRUE(waitUntil([&] { return !received.empty(); }));
    // The wait above ends with the first message; draining gives a second one the chance to arrive
    // and fail the size check.
    drainEvents();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].text, QStringLiteral("stopped"));
    EXPECT_TRUE(received[0].conversionError.isEmpty());
    // One free for the delivered text, one for the dropped text and none for the null: 1 + 1 + 0 =
    // 2.
    EXPECT_EQ(DevCore::instance().frees() - freesBefore, 2);
    EXPECT_EQ(DevCore::instance().badFrees(), 0);
}

}  // namespace
