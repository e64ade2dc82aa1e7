/*
 * Checks chains of asynchronous steps tied to a context QObject: how results pass from step to
 * step, how a failure travels to the end, and what a destroyed context does to the rest. The steps
 * record what ran in a string list, which the tests compare after waiting on the chain or draining
 * events. Step lambdas capture locals by reference, so a chain has to settle before those locals
 * go out of scope.
 */
#include "app/base/flow.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace kaliro;

namespace {

class FlowTest : public ::testing::Test {
protected:
    QObject context;
    QStringList steps;
};

}  // namespace

// Value steps and future steps run in order, each with the value before it.
TEST_F(FlowTest, StepsReturningValuesAndFuturesRunInOrder)
{
    Completer<int> later;
    // The numbers prove each hand-over: 2 goes in, 2 * 3 gives 6, and 6 + 1 arrives as 7 once the
    // inner future is done, not as a future itself.
    QFuture<QString> end = flow(&context, QtFuture::makeReadyFuture(2))
                               .then([&](int two) {
                                   steps << QStringLiteral("value");
                                   return two * 3;
                               })
                               .then([&](int six) {
                                   steps << QStringLiteral("future");
                                   later.succeed(six + 1);
                                   return later.future();
                               })
                               .then([&](int seven) { steps << QString::number(seven); })
                               .then([&] { return QStringLiteral("done"); })
                               .future();
    EXPECT_EQ(testenv::get(end), QStringLiteral("done"));
    EXPECT_EQ(steps, (QStringList{QStringLiteral("value"), QStringLiteral("future"), QStringLiteral("7")}));
}

// A failure, from a future or a step that throws, skips the rest and reaches the one handler.
TEST_F(FlowTest, AFailureSkipsTheRemainingStepsAndReachesTheEnd)
{
    struct Case {
        const char* name;
        std::function<QFuture<int>(int)> failingStep;
    };
    const Case cases[] = {
        {"failed future", [](int) { return failedFuture<int>(std::make_exception_ptr(std::runtime_error("refused"))); }},
        {"throwing step", [](int) -> QFuture<int> { throw std::runtime_error("refused"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        QStringList failures;
        flow(&context, QtFuture::makeReadyFuture(1))
            .then(c.failingStep)
            .then([&](int) { steps << QStringLiteral("after"); })
            .onFailure([&](const std::exception_ptr& error) { failures << errorText(error); });
        ASSERT_TRUE(testenv::waitUntil([&] { return !failures.isEmpty(); }));
        // The wait ends at the first failure. Draining what is still queued gives a second report
        // or a wrongly run step the chance to show up before the checks.
        testenv::drainEvents();
        EXPECT_EQ(failures, QStringList{QStringLiteral("refused")});
        EXPECT_TRUE(steps.isEmpty());
    }
    // Without a handler the error stays in the flow's own future, and the step that would return 1
    // is skipped.
    EXPECT_EQ(testenv::failureOf(flow(&context, failedFuture(std::runtime_error("early"))).then([] { return 1; }).future()),
              QStringLiteral("early"));
}

// The context going while a step waits: nothing after it runs, the end sees a cancelled
// future, and nothing aborts.
TEST_F(FlowTest, NothingRunsOnceTheContextIsGone)
{
    auto owner = std::make_unique<QObject>();
    Completer<int> pending;
    bool failed = false;
    Flow<void> rest = flow(owner.get(), pending.future()).then([&](int) { steps << QStringLiteral("after"); });
    QFuture<void> end = rest.future();
    // The context goes first and the input arrives afterwards, so the step has a value but no
    // context to run on.
    owner.reset();
    pending.succeed(1);
    ASSERT_TRUE(testenv::waitFor(end));
    EXPECT_TRUE(end.isCanceled());
    EXPECT_TRUE(steps.isEmpty());
    // The living context takes the cancelled future as its input, which shows that cancellation is
    // not reported to a failure handler.
    flow(&context, end).onFailure([&](const std::exception_ptr&) { failed = true; });
    testenv::drainEvents();
    EXPECT_FALSE(failed);
}
