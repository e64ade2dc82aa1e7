/*
 * Drives tasks through start, progress, cancel, failure and loss of their context. The work
 * receives a TaskControl when the task starts and hands back a future; the task then reports
 * through its own result future, progress stream and handle. A Completer often plays work that is
 * still running, so a test decides whether it ends before or after a cancel or the destruction of
 * the context. Failures come out as TaskFailure, whose cancelled() tells a cancel from an error.
 */
#include "app/base/futures.h"
#include "app/base/task.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace kaliro;

namespace {

// Gives true only for a TaskFailure marked as cancelled. A timeout, a value and an ordinary
// TaskFailure give false, while an exception of another type escapes into the test.
bool cancelledFailure(QFuture<int> result)
{
    if (!testenv::waitFor(result))
        return false;
    try {
        result.waitForFinished();
    } catch (const TaskFailure& failure) {
        return failure.cancelled();
    }
    return false;
}

}  // namespace

TEST(Task, ALateSubscriberSeesTheLatestProgressThenTheRestInOrder)
{
    QObject context;
    Completer<int> finish;
    std::optional<TaskControl> control;
    Task<int> task(&context, [&](const TaskControl& c) {
        // The copy outlives the call of the work, so the test can report progress after the
        // function has returned.
        control = c;
        return finish.future();
    });
    task.start();
    ASSERT_TRUE(control.has_value());
    control->report({1, 4, QStringLiteral("geosite")});
    control->report({2, 4, QStringLiteral("geosite")});

    // Two reports have gone by. Only the newer one, {2, 4}, is replayed, so four reports leave
    // three entries in `seen`.
    QList<TaskProgress> seen;
    auto subscription = task.progress().subscribe(&context, [&](const TaskProgress& p) { seen << p; });
    control->report({3, 4, QStringLiteral("geoip")});
    control->report({4, 4, QStringLiteral("geoip")});
    finish.succeed(7);

    EXPECT_EQ(testenv::get(task.result()), 7);
    ASSERT_TRUE(testenv::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (QList<TaskProgress>{{2, 4, QStringLiteral("geosite")}, {3, 4, QStringLiteral("geoip")}, {4, 4, QStringLiteral("geoip")}}));
    // Every caller gets a future of its own, also after the end.
    EXPECT_EQ(testenv::get(task.result()), 7);
    EXPECT_TRUE(task.handle().isEnded());
}

TEST(Task, CancelBeforeTheWorkStartsRunsNothing)
{
    QObject context;
    bool ran = false;
    Task<int> task(&context, [&](const TaskControl&) {
        ran = true;
        return QtFuture::makeReadyFuture(1);
    });
    // Taken before the cancel, so the test also covers a caller already waiting when the task is
    // cancelled.
    QFuture<int> result = task.result();
    task.cancel();
    task.start();
    EXPECT_TRUE(cancelledFailure(result));
    EXPECT_FALSE(ran);
}

TEST(Task, CancelDuringTheWorkEndsTheTaskAtOnceAndStopsTheWork)
{
    QObject context;
    Completer<int> finish;
    bool stopped = false;
    bool started = false;
    Task<int> task(&context, [&](const TaskControl& c) {
        started = true;
        c.onCancel([&] { stopped = true; });
        return finish.future();
    });
    task.start();
    ASSERT_TRUE(started);
    task.cancel();
    // No events are processed between the cancel and this check, so the callback must run inside
    // cancel() itself.
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(cancelledFailure(task.result()));

    // What the work hands back later is dropped, and a second cancel changes nothing.
    finish.succeed(5);
    task.cancel();
    EXPECT_TRUE(cancelledFailure(task.result()));
}

TEST(Task, EveryFailureIsATaskFailureWithTheWorksText)
{
    struct Case {
        const char* name;
        Task<int>::Work work;
    };
    // Three ways to fail: the work throws before it has a future, its future carries an error, or
    // its Completer is destroyed on return without having given an outcome.
    const Case cases[] = {
        {"throws", [](const TaskControl&) -> QFuture<int> { throw std::runtime_error("no route to the mirror"); }},
        {"failed future", [](const TaskControl&) { return failedFuture<int>(Error(QStringLiteral("no route to the mirror"))); }},
        {"abandoned future", [](const TaskControl&) { return Completer<int>().future(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QObject context;
        Task<int> task(&context, c.work);
        task.start();
        QFuture<int> result = task.result();
        ASSERT_TRUE(testenv::waitFor(result));
        try {
            result.waitForFinished();
            // Without this line a result that does not throw would pass unnoticed, as the other
            // checks are in the handler.
            ADD_FAILURE() << "succeeded";
        } catch (const TaskFailure& failure) {
            EXPECT_FALSE(failure.cancelled());
            // An abandoned future brings no text from the work, so only the cancelled flag is
            // checked for it here; the `Task<void>` case below checks the text.
            if (QByteArray(c.name) != "abandoned future") {
                EXPECT_EQ(failure.text(), QStringLiteral("no route to the mirror"));
            }
        }
        EXPECT_EQ(testenv::failureOf(task.handle().ended()), testenv::failureOf(task.result()));
    }

    // Without a result type too: an abandoned future is no success.
    QObject context;
    Task<void> abandoned(&context, [](const TaskControl&) { return Completer<void>().future(); });
    abandoned.start();
    EXPECT_EQ(testenv::failureOf(abandoned.result()), QStringLiteral("the work was abandoned"));
}

TEST(Task, AContextDestroyedBeforeTheResultCancelsTheTaskWithoutAborting)
{
    auto context = std::make_unique<QObject>();
    Completer<int> finish;
    bool started = false;
    Task<int> task(context.get(), [&](const TaskControl&) {
        started = true;
        return finish.future();
    });
    task.start();
    ASSERT_TRUE(started);
    QFuture<int> result = task.result();
    // The Completer is still open at this point, so the loss of the context alone must end the
    // result.
    context.reset();
    EXPECT_TRUE(cancelledFailure(result));
    // The work ending after its context is gone must not run a continuation on it.
    finish.succeed(1);
    QCoreApplication::processEvents();

    // Gone before the work started: it never starts.
    auto early = std::make_unique<QObject>();
    bool ran = false;
    Task<int> never(early.get(), [&](const TaskControl&) {
        ran = true;
        return QtFuture::makeReadyFuture(1);
    });
    early.reset();
    never.start();
    EXPECT_TRUE(cancelledFailure(never.result()));
    EXPECT_FALSE(ran);
}
