/*
 * Tests the batch with a manual timer, so a tick ends when the test fires it and no real time
 * passes. Values collect through add() until fire() or flush() hands them on as one list.
 */
#include "app/base/tick_batch.h"

#include "tests/support/manual_timer.h"

#include <gtest/gtest.h>

using namespace kaliro;

TEST(TickBatch, AppliesWhatArrivedWithinATickTogetherInOrder)
{
    testenv::ManualTimer tick;
    QList<QList<int>> applied;
    TickBatch<int> batch(tick, std::chrono::milliseconds(100), [&](QList<int> values) { applied << values; });

    EXPECT_FALSE(tick.record().active);
    batch.add(1);
    EXPECT_TRUE(tick.record().active) << "the first value of a tick starts it";
    batch.add(2);
    batch.add(3);
    EXPECT_TRUE(applied.isEmpty());
    tick.fire();
    EXPECT_EQ(applied, (QList<QList<int>>{{1, 2, 3}}));

    // An idle tick applies nothing; flush applies at once and stops the tick.
    batch.add(4);
    batch.flush();
    EXPECT_FALSE(tick.record().active);
    // Nothing is pending now, so this must not add an empty list to `applied`.
    batch.flush();
    EXPECT_EQ(applied, (QList<QList<int>>{{1, 2, 3}, {4}}));
}

TEST(TickBatch, ABurstLargerThanATicksShareIsSpreadOverTicks)
{
    testenv::ManualTimer tick;
    QList<QList<int>> applied;
    // With at most 2 values per tick, five values need three ticks: {1, 2}, {3, 4} and {5}. The
    // last tick finds no more than its share, so the timer is not started again.
    TickBatch<int> batch(tick, std::chrono::milliseconds(16), [&](QList<int> values) { applied << values; }, 2);
    for (int i = 1; i <= 5; ++i)
        batch.add(i);
    tick.fire();
    EXPECT_TRUE(tick.record().active) << "the rest waits for the next tick";
    EXPECT_EQ(batch.pending(), 3);
    tick.fire();
    tick.fire();
    EXPECT_FALSE(tick.record().active);
    EXPECT_EQ(applied, (QList<QList<int>>{{1, 2}, {3, 4}, {5}}));
}
