#pragma once

#include "app/core_control/controller/controller_links.h"

#include <QFuture>

namespace kaliro::nodes {

// The subscription updater as the subscriptions controller and panel reach it: the
// updates the user asks for and the schedule the switch and the interval change.
class SubscriptionRefresher : public core_control::SubscriptionUpdaterLink {
public:
    // One subscription through the core, with the result message; fails with the
    // core's error, and then shows nothing.
    virtual QFuture<void> updateOne(qint64 id) = 0;
    // Every subscription, then the periodic timer again (when the refresh is on and
    // the core does not run); never fails.
    virtual QFuture<void> runPeriodic() = 0;
    // The switch changed: while the core does not run, arms (on) or cancels (off)
    // the schedule; while it runs the core refreshes by itself.
    virtual void followAutoUpdate(bool on) = 0;
    // The interval changed: an armed schedule is computed again.
    virtual void restart() = 0;
};

}  // namespace kaliro::nodes
