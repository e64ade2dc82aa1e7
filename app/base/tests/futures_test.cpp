#include "app/base/error.h"
#include "app/base/futures.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QThreadPool>

#include <memory>
#include <stdexcept>

using namespace kaliro;

namespace {

class NamedError : public Error {
public:
    using Error::Error;
};

}  // namespace

TEST(ErrorText, TextOfEveryKindOfFailure)
{
    // A derived error gives its own text.
    EXPECT_EQ(errorText(std::make_exception_ptr(NamedError(QStringLiteral("启动失败")))), QStringLiteral("启动失败"));
    EXPECT_EQ(errorText(std::make_exception_ptr(std::runtime_error("plain"))), QStringLiteral("plain"));
    EXPECT_EQ(errorText(std::make_exception_ptr(42)), QStringLiteral("unknown error"));
}

TEST(Completer, SettlesItsFutureOnceEitherWay)
{
    Completer<int> value;
    value.succeed(3);
    EXPECT_EQ(value.future().result(), 3);

    Completer<void> failed;
    failed.fail(QStringLiteral("refused"));
    EXPECT_EQ(testenv::failureOf(failed.future()), QStringLiteral("refused"));

    Completer<int> settled;
    settled.settle(Outcome<int>{std::nullopt, std::make_exception_ptr(std::runtime_error("down"))});
    EXPECT_EQ(testenv::failureOf(settled.future()), QStringLiteral("down"));

    // Dropped unsettled: its waiters see a cancelled future, not one that runs forever.
    QFuture<void> abandoned = Completer<void>().future();
    EXPECT_TRUE(abandoned.isFinished());
    EXPECT_TRUE(abandoned.isCanceled());
}

TEST(FailedFuture, FailsWithTheGivenError)
{
    EXPECT_EQ(testenv::failureOf(failedFuture(NamedError(QStringLiteral("no inbound")))), QStringLiteral("no inbound"));
    QFuture<int> failed = failedFuture<int>(std::make_exception_ptr(std::runtime_error("gone")));
    EXPECT_THROW(failed.result(), std::runtime_error);
    EXPECT_TRUE(doneFuture().isFinished());
}

TEST(WhenFinished, DeliversTheOutcomeOnTheUiThread)
{
    QObject receiver;
    std::optional<Outcome<int>> seen;
    Completer<int> value;
    whenFinished(value.future(), &receiver, [&](Outcome<int> outcome) { seen = std::move(outcome); });
    EXPECT_FALSE(seen);
    value.succeed(7);
    ASSERT_TRUE(testenv::waitUntil([&] { return seen.has_value(); }));
    EXPECT_TRUE(seen->ok());
    EXPECT_EQ(seen->value, 7);

    std::optional<Outcome<void>> failure;
    whenFinished(failedFuture(std::runtime_error("down")), &receiver, [&](Outcome<void> outcome) { failure = outcome; });
    ASSERT_TRUE(testenv::waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(errorText(failure->error), QStringLiteral("down"));
}

// The receiver going first must neither run the continuation nor abort.
TEST(WhenFinished, NothingRunsOnceTheReceiverIsGone)
{
    auto receiver = std::make_unique<QObject>();
    bool ran = false;
    Completer<void> pending;
    whenFinished(pending.future(), receiver.get(), [&](Outcome<void>) { ran = true; });
    receiver.reset();
    pending.succeed();
    testenv::drainEvents();
    EXPECT_FALSE(ran);

    // A cancelled future has no outcome to deliver.
    QObject alive;
    whenFinished(Completer<void>().future(), &alive, [&](Outcome<void>) { ran = true; });
    testenv::drainEvents();
    EXPECT_FALSE(ran);
}

// Futures that pooled threads finish while the waits on them attach: each wait runs
// exactly once, on the UI thread. A Qt continuation attached at that moment could run
// twice and crash.
TEST(WhenFinished, WaitsOnFuturesOtherThreadsFinishRunOnce)
{
    constexpr int kWaits = 50000;
    QObject receiver;
    QThreadPool finishers;
    finishers.setMaxThreadCount(4);
    int ran = 0;
    bool offUiThread = false;
    for (int i = 0; i < kWaits; ++i) {
        Completer<int> value;
        finishers.start([value, i] { value.succeed(i); });
        whenFinished(value.future(), &receiver, [&, i](Outcome<int> outcome) {
            ran += outcome.value == i ? 1 : 1000000;
            offUiThread = offUiThread || QThread::currentThread() != receiver.thread();
        });
    }
    ASSERT_TRUE(testenv::waitUntil([&] { return ran >= kWaits; }));
    testenv::drainEvents();
    EXPECT_EQ(ran, kWaits);
    EXPECT_FALSE(offUiThread);

    // A wait made on a pooled thread runs on the UI thread too.
    Completer<void> pending;
    bool ranOnUiThread = false;
    finishers.start([&] {
        whenFinished(pending.future(), &receiver, [&](Outcome<void>) { ranOnUiThread = QThread::currentThread() == receiver.thread(); });
    });
    finishers.waitForDone();
    pending.succeed();
    EXPECT_TRUE(testenv::waitUntil([&] { return ranOnUiThread; }));
}
