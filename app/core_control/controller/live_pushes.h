#pragma once

#include "app/core_control/api_client/grpc_call.h"
#include "app/core_control/controller/client_service_queue.h"
#include "app/core_control/controller/push_policy.h"
#include "app/base/preference_store.h"

#include "zuel/clientgrpc.pb.h"
#include "zuel/userlogger.pb.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kaliro::core_control {

class CoreEvents;
class CoreStoreAccess;
class RunLifecycle;

// The user's changes pushed into the running core over its ClientService, each
// only into a connected core. Every state-changing call goes through one queue per
// run, so the core sees the changes in the order they were made; reset() begins a
// new run. A failed push is handled by its row of the policy table (push_policy.h).
class LivePushes {
public:
    LivePushes(QObject* context, RunLifecycle& run, PreferenceStore& prefs, CoreStoreAccess& store, ClientConnection& connection,
               CoreEvents& events);

    // The run ended or begins: the queue and the connection are dropped, changes
    // still waiting end without effect.
    void reset() { m_queue.reset(); }

    QFuture<void> addGeoDomain(const QString& domainSetName, const zuel::common::geo::Domain& domain);
    QFuture<void> removeGeoDomain(const QString& domainSetName, const zuel::common::geo::Domain& domain);
    QFuture<void> removeSelector(const QString& tag);
    QFuture<void> updateSelectorFilter(const zuel::SelectorConfig& selector);
    QFuture<void> changeSelector(const zuel::SelectorConfig& selector);
    QFuture<void> updateSelectorBalancer(const QString& tag, zuel::BalanceStrategy strategy);
    QFuture<void> setFakeDns(bool enable);
    QFuture<void> changeRoutingMode(const std::optional<RoutingMode>& oldMode, const RoutingMode& newMode);
    QFuture<void> applyProxyShare();
    QFuture<void> setSubscriptionInterval(int minutes);
    QFuture<void> setAutoSubscriptionUpdate(bool enable);
    QFuture<void> reportHandlerSpeed(const QString& tag, int speed);
    QFuture<void> toggleLogAppId(bool enable);
    QFuture<void> disableUserLog();
    QFuture<void> enableUserLog();
    // The set tables changed: the running core gets the rebuilt geo sets.
    void pushGeo();
    std::shared_ptr<ServerStream<zuel::userlogger::UserLogMessage>>
    userLogStream(QObject* context, BatchedStreamHandlers<zuel::userlogger::UserLogMessage> handlers, StreamPace pace);
    QFuture<int> rttTestThroughCore(const QString& address, quint32 port);
    QFuture<void> notifyHandlerChange();
    QFuture<QStringList> activeSelectorTags();

private:
    QFuture<void> toggleUserLog(bool enable);
    using Send = std::function<QFuture<void>()>;
    // `work` once the core's status has settled, if it is connected; success otherwise.
    QFuture<void> ifConnected(std::function<QFuture<void>()> work);
    // Sends one change and handles its failure by the policy of `kind`.
    QFuture<void> push(Push kind, const Send& send);
    // A change the store already has, then the stored configuration rebuilt; only when
    // `tag` (if any) is a selector the routing mode uses.
    // The typed forms bind the request to its call and forward to the untyped ones,
    // where the work is: made once, not once per message type.
    template <typename Response, typename Request, typename Start>
    QFuture<void> pushThenRebuild(const std::optional<QString>& tag, Request request, Start start, std::function<void()> afterSuccess = {});
    QFuture<void> pushThenRebuild(const std::optional<QString>& tag, ClientCallStart call, std::function<void()> afterSuccess);
    template <typename Response, typename Request, typename Start>
    QFuture<void> queuedVoid(const Request& request, Start start);
    // One queued request, only into a connected core, handled by the policy of `kind`.
    template <typename Response, typename Request, typename Start>
    QFuture<void> pushQueued(Push kind, const Request& request, Start start);
    QFuture<void> pushQueued(Push kind, ClientCallStart call);
    QFuture<void> pushGeoDomain(Push kind, ClientCallStart call);
    QFuture<bool> whenTagActive(const QString& tag);

    QObject* m_context;
    RunLifecycle& m_run;
    PreferenceStore& m_prefs;
    CoreStoreAccess& m_store;
    ClientConnection& m_connection;
    CoreEvents& m_events;
    ClientServiceQueue m_queue;
};

}  // namespace kaliro::core_control
