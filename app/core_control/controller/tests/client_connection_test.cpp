#include "app/core_control/controller/client_service_queue.h"
#include "app/base/recording_notifier.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

using namespace kaliro;
using namespace kaliro::core_control;
using kaliro::testenv::failureOf;

// A run without TLS material fails the connection before the request returns: each
// caller gets that failure (not a throw from a connection already dropped), and each
// next caller tries again.
TEST(ClientConnectionTest, AConnectionThatFailsAtOnceFailsEachCallerAndIsTriedAgain)
{
    RecordingNotifier notifier;
    int asked = 0;
    ClientServiceConnector connector([&] {
        ++asked;
        return std::optional<ClientServiceTarget>();
    });
    ClientConnection connection(connector);
    for (int caller = 1; caller <= 2; ++caller) {
        EXPECT_EQ(failureOf(connection.get()), QStringLiteral("certificate not found")) << caller;
        EXPECT_EQ(asked, caller);
    }
}
