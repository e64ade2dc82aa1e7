#include "app/base/stream_waits.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kaliro;

// The current value counts; later values are looked at until one is accepted, and
// each wait has its own future.
TEST(StreamWaits, FirstAcceptedValueEndsEachWait)
{
    ReplayStream<int> stream(1);
    StreamWaits waits;
    QObject context;
    QFuture<int> current = waits.firstValue<int>(stream, &context, [](const int& v) { return v >= 1; });
    QFuture<int> even = waits.firstValue<int>(stream, &context, [](const int& v) { return v % 2 == 0; });
    QFuture<int> large = waits.firstValue<int>(stream, &context, [](const int& v) { return v > 2; });
    stream.publish(3);
    stream.publish(4);
    EXPECT_EQ(testenv::get(current), 1);
    EXPECT_EQ(testenv::get(even), 4);
    EXPECT_EQ(testenv::get(large), 3);
}

// Destroying the waits ends the waits still open: their futures are cancelled.
TEST(StreamWaits, DestroyingThemCancelsOpenWaits)
{
    ReplayStream<int> stream(0);
    QObject context;
    auto waits = std::make_unique<StreamWaits>();
    QFuture<int> never = waits->firstValue<int>(stream, &context, [](const int& v) { return v == 9; });
    waits.reset();
    stream.publish(9);
    ASSERT_TRUE(testenv::waitFor(never));
    EXPECT_TRUE(never.isCanceled());
}
