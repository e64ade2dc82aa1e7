#pragma once

#include "app/base/futures.h"
#include "app/base/replay_stream.h"
#include "app/nodes/subscription_refresher.h"
#include "app/nodes/node_list/node_list_core.h"

#include "zuel/clientgrpc.pb.h"

namespace kaliro::nodes::testing {

// Doubles of what the node list hears from, for tests, benchmarks and tools that do
// not exercise it.

// The core controller as the node list sees it with no core running: every call is
// answered at once and nothing is in use. Tests and benchmarks that do not exercise
// the core derive from it.
class IdleNodeListCore : public NodeListCore {
public:
    QFuture<void> notifyHandlerChange() override { return doneFuture(); }
    const ReplayStream<zuel::clientgrpc::HandlerBeingUsed>& handlerInUseStream() const override { return inUse; }
    QFuture<void> useRandomProxyBalancer() override { return doneFuture(); }
    void attachNodeList(core_control::NodeReloadTarget*) override {}
    void detachNodeList(core_control::NodeReloadTarget*) override {}
    bool coreConnected() override { return false; }
    QFuture<int> rttTestThroughCore(const QString&, quint32) override { return QtFuture::makeReadyFuture(0); }
    QFuture<void> reportHandlerSpeed(const QString&, int) override { return doneFuture(); }
    QFuture<StoredNode> testHandlerUsability(const store::OutboundHandler&) override
    {
        return QtFuture::makeReadyFuture(QtFuture::makeReadyFuture(std::optional<store::OutboundHandler>()));
    }

    ReplayStream<zuel::clientgrpc::HandlerBeingUsed> inUse;
};

// A subscription updater with nothing to update: every update succeeds at once and
// no timer is ever armed.
class IdleSubscriptionUpdater : public SubscriptionRefresher {
public:
    void notifyUpdated() override {}
    StreamSubscription listenForHandlerChanges(QObject*, std::function<void()>) override { return {}; }
    QFuture<void> updateOne(qint64) override { return doneFuture(); }
    QFuture<void> runPeriodic() override { return doneFuture(); }
    void followAutoUpdate(bool) override {}
    void restart() override {}
};

}  // namespace kaliro::nodes::testing
