/*
 * Checks how StreamBatcher gathers single stream messages into lists. Each test takes the
 * batcher's stream handlers and calls them by hand, with a manual timer in place of a real 16 ms
 * tick, so nothing depends on the clock. What comes out is recorded in Seen, batches and ends in
 * separate lists.
 */
#include "app/core_control/api_client/batched_stream.h"

#include "tests/support/manual_timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace kaliro;
using namespace kaliro::core_control;

namespace {

struct Seen {
    QList<QList<int>> batches;
    QStringList ends;
};

// The handlers hold a reference to `seen`, so it has to outlive the batcher that uses them.
BatchedStreamHandlers<int> recordInto(Seen& seen)
{
    return {
        .onMessages = [&seen](QList<int> messages) { seen.batches << messages; },
        .onError = [&seen](const std::exception_ptr&) { seen.ends << QStringLiteral("error"); },
        .onDone = [&seen] { seen.ends << QStringLiteral("done"); },
    };
}

}  // namespace

TEST(StreamBatcher, ABurstArrivesInOneDeliveryPerTick)
{
    testenv::ManualTimer tick;
    Seen seen;
    StreamBatcher<int> batcher(tick, std::chrono::milliseconds(16), recordInto(seen));
    const StreamHandlers<int> stream = batcher.handlers();
    for (int i = 0; i < 5000; ++i)
        stream.onMessage(i);
    EXPECT_TRUE(seen.batches.isEmpty()) << "nothing is delivered within the tick";
    tick.fire();
    ASSERT_EQ(seen.batches.size(), 1);
    // A size of 5000 with 0 in front and 4999 at the back shows that the burst was kept whole.
    EXPECT_EQ(seen.batches[0].size(), 5000);
    EXPECT_EQ(seen.batches[0].front(), 0);
    EXPECT_EQ(seen.batches[0].back(), 4999);

    // An idle tick delivers nothing.
    tick.fire();
    EXPECT_EQ(seen.batches.size(), 1);
}

TEST(StreamBatcher, WhatIsWaitingIsDeliveredBeforeTheEnd)
{
    for (const bool failed : {false, true}) {
        SCOPED_TRACE(failed ? "error" : "done");
        testenv::ManualTimer tick;
        Seen seen;
        StreamBatcher<int> batcher(tick, std::chrono::milliseconds(16), recordInto(seen));
        const StreamHandlers<int> stream = batcher.handlers();
        stream.onMessage(1);
        stream.onMessage(2);
        if (failed)
            stream.onError(std::make_exception_ptr(std::runtime_error("reset")));
        else
            stream.onDone();
        // No tick was fired here: the end itself hands over 1 and 2 as one batch and leaves the
        // timer inactive.
        EXPECT_EQ(seen.batches, (QList<QList<int>>{{1, 2}}));
        EXPECT_EQ(seen.ends, QStringList{failed ? QStringLiteral("error") : QStringLiteral("done")});
        EXPECT_FALSE(tick.record().active);
    }
}

TEST(StreamBatcher, HandlersOutlivingTheBatcherDoNothing)
{
    testenv::ManualTimer tick;
    Seen seen;
    // Declared outside the inner scope so the handlers can still be called once the batcher is
    // destroyed.
    StreamHandlers<int> stream;
    {
        StreamBatcher<int> batcher(tick, std::chrono::milliseconds(16), recordInto(seen));
        stream = batcher.handlers();
    }
    stream.onMessage(1);
    stream.onDone();
    EXPECT_TRUE(seen.batches.isEmpty());
    EXPECT_TRUE(seen.ends.isEmpty());
}
