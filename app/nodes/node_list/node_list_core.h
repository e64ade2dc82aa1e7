#pragma once

#include "app/base/replay_stream.h"
#include "app/core_control/controller/controller_links.h"
#include "app/store/rows.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace zuel::clientgrpc {
class HandlerBeingUsed;
}

namespace kaliro::core_control {
class CoreController;
class ElvoWindowsPlatform;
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

    // Node tests.
    // Polls the runner: the core is connected now.
    virtual bool coreConnected() = 0;
    // The running core times a TCP exchange; fails unless it is connected.
    virtual QFuture<int> rttTestThroughCore(const QString& address, quint32 port) = 0;
    // A measured speed (bytes per second), for the running core in automatic selector mode.
    virtual QFuture<void> reportHandlerSpeed(const QString& tag, int down) = 0;
    // The usability test through the API server: ends when the server has answered; its
    // value ends with the stored row, none after logging its own error.
    using StoredNode = QFuture<std::optional<store::OutboundHandler>>;
    virtual QFuture<StoredNode> testHandlerUsability(const store::OutboundHandler& node) = 0;
};

class CoreControllerNodeListCore : public NodeListCore {
public:
    CoreControllerNodeListCore(core_control::CoreController& controller, core_control::ElvoWindowsPlatform& platform)
        : m_controller(controller), m_platform(platform)
    {
    }

    QFuture<void> notifyHandlerChange() override;
    const ReplayStream<zuel::clientgrpc::HandlerBeingUsed>& handlerInUseStream() const override;
    QFuture<void> useRandomProxyBalancer() override;
    void attachNodeList(core_control::NodeReloadTarget* nodeList) override;
    void detachNodeList(core_control::NodeReloadTarget* nodeList) override;
    bool coreConnected() override;
    QFuture<int> rttTestThroughCore(const QString& address, quint32 port) override;
    QFuture<void> reportHandlerSpeed(const QString& tag, int down) override;
    QFuture<StoredNode> testHandlerUsability(const store::OutboundHandler& node) override;

private:
    core_control::CoreController& m_controller;
    core_control::ElvoWindowsPlatform& m_platform;
};

}  // namespace kaliro::nodes
