/*
 * Checks that one outcome, be it a value or an exception, reaches the futures handed out before
 * it, and that a value also reaches a future asked for afterwards.
 */
#include "app/base/shared_result.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kaliro;

// Every caller that waited continues, not only the last one to attach.
TEST(SharedResult, EveryWaitingCallerContinuesWithTheOneResult)
{
    SharedResult<int> result;
    std::vector<int> seen;
    QObject context;
    // Continuations bound to `context` may need the event loop to run, so the test waits for both
    // before it compares `seen`.
    auto first = result.future().then(&context, [&](int v) { seen.push_back(v); });
    auto second = result.future().then(&context, [&](int v) { seen.push_back(v * 10); });
    result.succeed(4);
    result.succeed(5);  // only the first outcome counts
    ASSERT_TRUE(testenv::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<int>{4, 40}));
    auto late = result.future();
    ASSERT_TRUE(late.isFinished());
    EXPECT_EQ(late.result(), 4);
}

TEST(SharedResult, AFailureReachesEveryCaller)
{
    SharedResult<void> result;
    auto first = result.future();
    auto second = result.future();
    result.fail(std::make_exception_ptr(std::runtime_error("down")));
    for (auto* future : {&first, &second}) {
        ASSERT_TRUE(future->isFinished());
        // waitForFinished() rethrows the stored exception, so each future must hold the failure
        // itself.
        EXPECT_THROW(future->waitForFinished(), std::runtime_error);
    }
}
