/*
 * Records what it is asked to do and hands back futures that stay open until a test completes the
 * matching Completer in pending or all.
 */
#pragma once

#include "app/base/futures.h"
#include "app/nodes/subscription_refresher.h"

#include <QList>

#include <map>

namespace kaliro::nodes::testing {

// A subscription updater whose updates end when the test says so.
class ScriptedRefresher : public SubscriptionRefresher {
public:
    void notifyUpdated() override {}
    StreamSubscription listenForHandlerChanges(QObject*, std::function<void()>) override { return {}; }
    QFuture<void> updateOne(qint64 id) override
    {
        updated << id;
        // operator[] creates the Completer on first use, so a repeated id shares the one already
        // there, ended or not.
        return pending[id].future();
    }
    QFuture<void> runPeriodic() override { return all.future(); }
    void followAutoUpdate(bool on) override { followed << on; }
    void restart() override { ++restarts; }

    QList<qint64> updated;
    std::map<qint64, Completer<void>> pending;
    Completer<void> all;
    QList<bool> followed;
    int restarts = 0;
};

}  // namespace kaliro::nodes::testing
