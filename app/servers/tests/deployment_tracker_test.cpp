#include "app/servers/deployment_tracker.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace kaliro::servers::testing {
namespace {

TEST(DeploymentTracker, TellsListenersOnlyWhenTheSetChanges)
{
    DeploymentTracker tracker;
    QSignalSpy changes(&tracker, &DeploymentTracker::changed);
    tracker.add(3);
    tracker.add(3);
    tracker.add(7);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(tracker.isDeploying(3));

    tracker.remove(3);
    tracker.remove(3);
    tracker.remove(42);
    EXPECT_EQ(changes.count(), 3);
    EXPECT_FALSE(tracker.isDeploying(3));
    EXPECT_EQ(tracker.ids(), QSet<qint64>{7});
}

}  // namespace
}  // namespace kaliro::servers::testing
