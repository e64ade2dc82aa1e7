/*
 * Forwards the node list's requests to the core controller and returns its futures and stream as
 * they are, without handling errors here. Only the connection check goes elsewhere, to the
 * platform runner. Both are held by reference, so they must outlive this object.
 */
#include "app/nodes/node_list/node_list_core.h"

#include "app/core_control/controller/core_controller.h"
#include "app/core_control/runner/elvo_windows_platform.h"
#include "app/routing/rules/built_in_rules.h"

#include "zuel/clientgrpc.pb.h"
#include "zuel/selector.pb.h"

namespace kaliro::nodes {

QFuture<void> CoreControllerNodeListCore::notifyHandlerChange() { return m_controller.notifyHandlerChange(); }

const ReplayStream<zuel::clientgrpc::HandlerBeingUsed>& CoreControllerNodeListCore::handlerInUseStream() const
{
    return m_controller.handlerInUseStream();
}

QFuture<void> CoreControllerNodeListCore::useRandomProxyBalancer()
{
    return m_controller.updateSelectorBalancer(QString::fromUtf8(routing::kProxySelectorTag), zuel::RANDOM);
}

void CoreControllerNodeListCore::attachNodeList(core_control::NodeReloadTarget* nodeList) { m_controller.attachNodeList(nodeList); }

void CoreControllerNodeListCore::detachNodeList(core_control::NodeReloadTarget* nodeList) { m_controller.detachNodeList(nodeList); }

// Every status other than connected gives false. NodeListController::rttOf asks this for each node
// it times: true sends the test through the running core, false sends it through the API client.
bool CoreControllerNodeListCore::coreConnected() { return m_platform.status() == core_control::ElvoStatus::connected; }

QFuture<int> CoreControllerNodeListCore::rttTestThroughCore(const QString& address, quint32 port)
{
    return m_controller.rttTestThroughCore(address, port);
}

QFuture<void> CoreControllerNodeListCore::reportHandlerSpeed(const QString& tag, int down)
{
    return m_controller.reportHandlerSpeed(tag, down);
}

QFuture<NodeListCore::StoredNode> CoreControllerNodeListCore::testHandlerUsability(const store::OutboundHandler& node)
{
    return m_controller.testHandlerUsability(node);
}

}  // namespace kaliro::nodes
