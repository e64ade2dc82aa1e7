#pragma once

#include "app/base/replay_stream.h"
#include "app/core_control/controller/controller_links.h"

#include <QFuture>

namespace zuel::clientgrpc {
class HandlerBeingUsed;
}

namespace kaliro::core_control {
class CoreController;
}

namespace kaliro::nodes {

// What the node list uses of the core controller; the application passes the
// CoreController itself (CoreControllerNodeListCore), tests a recording double.
class NodeListCore {
public:
    virtual ~NodeListCore() = default;
    // The stored nodes changed: a connected core takes them anew.
    virtual QFuture<void> notifyHandlerChange() = 0;
    // Replay-latest; the nodes the running core uses.
    virtual const ReplayStream<zuel::clientgrpc::HandlerBeingUsed>& handlerInUseStream() const = 0;
    // Sets the balancing strategy of the proxy selector to random.
    virtual QFuture<void> useRandomProxyBalancer() = 0;
    virtual void attachNodeList(core_control::NodeReloadTarget* nodeList) = 0;
    virtual void detachNodeList(core_control::NodeReloadTarget* nodeList) = 0;
};

class CoreControllerNodeListCore : public NodeListCore {
public:
    explicit CoreControllerNodeListCore(core_control::CoreController& controller) : m_controller(controller) {}

    QFuture<void> notifyHandlerChange() override;
    const ReplayStream<zuel::clientgrpc::HandlerBeingUsed>& handlerInUseStream() const override;
    QFuture<void> useRandomProxyBalancer() override;
    void attachNodeList(core_control::NodeReloadTarget* nodeList) override;
    void detachNodeList(core_control::NodeReloadTarget* nodeList) override;

private:
    core_control::CoreController& m_controller;
};

}  // namespace kaliro::nodes
