#pragma once

#include "app/core_control/api_client/grpc_call.h"
#include "app/core_control/controller/handler_usability.h"
#include "app/base/replay_stream.h"
#include "app/store/rows.h"

#include "zuel/api.pb.h"
#include "zuel/clientgrpc.pb.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::core_control {

class ClientConnection;
class CoreStoreAccess;
class NodeReloadTarget;
class RunLifecycle;
class SubscriptionUpdaterLink;

// The running core's `Communicate` stream: node errors re-test the node through the
// API server and store the result, the nodes in use are published, node and
// subscription updates are passed on; any end of the stream polls the runner.
class CoreEvents {
public:
    CoreEvents(QObject* context, RunLifecycle& run, PreferenceStore& prefs, CoreStoreAccess& store, ClientConnection& connection,
               HandlerUsability::HandlerUsable handlerUsable, SubscriptionUpdaterLink* subscriptionUpdater);
    ~CoreEvents();

    // Opens the stream of a connected core, unless it is open.
    void watch();
    void cancel();
    bool isOpen() const { return static_cast<bool>(m_communicate); }

    const ReplayStream<zuel::clientgrpc::HandlerBeingUsed>& handlerInUseStream() const { return m_handlerInUse; }
    // No node is marked in use any more.
    void clearHandlerInUse() { m_handlerInUse.publish(zuel::clientgrpc::HandlerBeingUsed()); }
    void attachNodeList(NodeReloadTarget* nodeList) { m_nodeList = nodeList; }
    void detachNodeList(NodeReloadTarget* nodeList)
    {
        if (m_nodeList == nodeList)
            m_nodeList = nullptr;
    }
    HandlerUsability& usability() { return m_usability; }

private:
    void onMessage(const zuel::clientgrpc::CommunicateMessage& message);
    void onError(const std::exception_ptr& error);
    void onHandlerError(const zuel::clientgrpc::HandlerError& handlerError);

    QObject* m_context;
    RunLifecycle& m_run;
    PreferenceStore& m_prefs;
    CoreStoreAccess& m_store;
    ClientConnection& m_connection;
    HandlerUsability m_usability;
    SubscriptionUpdaterLink* m_subscriptionUpdater;
    std::shared_ptr<ServerStream<zuel::clientgrpc::CommunicateMessage>> m_communicate;
    ReplayStream<zuel::clientgrpc::HandlerBeingUsed> m_handlerInUse;
    NodeReloadTarget* m_nodeList = nullptr;
};

}  // namespace kaliro::core_control
