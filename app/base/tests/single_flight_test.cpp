#include "app/base/single_flight.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kaliro;

// Callers during a run share it; each gets its own future and the same outcome; the
// next call after it starts a new run.
TEST(SingleFlight, ConcurrentCallersShareOneRun)
{
    QObject context;
    SingleFlight flight(&context);
    int runs = 0;
    std::shared_ptr<QPromise<void>> pending;
    const SingleFlight::Job job = [&] {
        ++runs;
        pending = std::make_shared<QPromise<void>>();
        pending->start();
        return pending->future();
    };
    QFuture<void> first = flight.run(job);
    QFuture<void> second = flight.run(job);
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(flight.join());
    pending->setException(std::make_exception_ptr(std::runtime_error("down")));
    pending->finish();
    EXPECT_EQ(testenv::failureOf(first), QStringLiteral("down"));
    EXPECT_EQ(testenv::failureOf(second), QStringLiteral("down"));
    EXPECT_FALSE(flight.join());

    QFuture<void> third = flight.run(job);
    EXPECT_EQ(runs, 2);
    pending->finish();
    EXPECT_EQ(testenv::failureOf(third), QString());
}

TEST(SingleFlight, AJobThatThrowsFailsItsRun)
{
    QObject context;
    SingleFlight flight(&context);
    QFuture<void> run = flight.run([]() -> QFuture<void> { throw std::runtime_error("no start"); });
    EXPECT_EQ(testenv::failureOf(run), QStringLiteral("no start"));
    EXPECT_FALSE(flight.join());
}

// The owner and its context may go while a run is under way (a refresh dropped with
// its client): the run's end then touches nothing, and the callers' futures end
// cancelled once the job's own future is gone.
TEST(SingleFlight, AnOwnerGoneBeforeItsRunEndsLeavesTheRunCancelled)
{
    auto pending = std::make_unique<QPromise<void>>();
    pending->start();
    QFuture<void> run;
    {
        QObject context;
        SingleFlight flight(&context);
        run = flight.run([&] { return pending->future(); });
    }
    pending->finish();
    testenv::drainEvents();
    pending.reset();
    testenv::drainEvents();
    EXPECT_TRUE(run.isCanceled());
}
