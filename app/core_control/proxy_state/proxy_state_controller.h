#pragma once

#include "app/core_control/config/config_store_reader.h"
#include "app/core_control/controller/core_store_access.h"
#include "app/core_control/proxy_state/proxy_core_control.h"
#include "app/core_control/proxy_state/proxy_state.h"
#include "app/core_control/proxy_state/proxy_state_events.h"
#include "app/base/preference_store.h"
#include "app/base/replay_stream.h"

#include <QObject>

#include <memory>

namespace kaliro::core_control {

// The store reads of the proxy state over the application's database.
class DatabaseProxyStateStore : public ProxyStateStore {
public:
    DatabaseProxyStateStore(store::AppDatabase& database, std::shared_ptr<ConfigStoreReader> reader)
        : m_store(database), m_reader(std::move(reader))
    {
    }
    QFuture<std::optional<store::CustomRouteMode>> customRouteMode(const QString& name) override
    {
        return m_store.customRouteMode(name);
    }
    QFuture<std::optional<zuel::SelectorConfig>> proxySelectorConfig() override;

private:
    CoreStoreAccess m_store;
    std::shared_ptr<ConfigStoreReader> m_reader;
};

// The application-wide holder of the user's proxy choices and the core's status.
// Every event starts its handler at once (handlers are not queued behind each
// other); each handler updates the state, writes the matching preference and asks
// the core controller to apply the change, showing a message in the current
// language when that fails. Adds ProxyStateLoadEvent when created. UI thread.
class ProxyStateController : public QObject {
    Q_OBJECT
public:
    ProxyStateController(PreferenceStore& prefs, ProxyCoreControl& core, ProxyStateStore& store, QObject* parent = nullptr);

    void add(const ProxyStateEvent& event);
    const ProxyState& state() const { return m_state; }
    // Replay-latest: a new listener first receives the current state.
    const ReplayStream<ProxyState>& stateStream() const { return m_stateStream; }

private:
    void emitState(ProxyState state);
    void handle(const ProxyStateLoadEvent&);
    void handle(const ConnectEvent&);
    void handle(const DisconnectEvent&);
    void handle(const RoutingModeChangedEvent& event);
    void handle(const CustomRoutingModeUpdatedEvent& event);
    void handle(const CustomRoutingModeDeletedEvent& event);
    void handle(const InboundModeChangedEvent& event);
    void handle(const ProxySelectorModeChangedEvent& event);
    void handle(const ManualNodeSelectionModeChangedEvent& event);
    void handle(const BalanceStrategyChangedEvent& event);
    void handle(const LandHandlersChangedEvent& event);
    void handle(const AutoSelectorChangedEvent& event);
    void handle(const FakeDnsToggledEvent& event);
    // Waits for a push whose failure the core controller handles itself.
    void pushSilently(QFuture<void> push);

    PreferenceStore& m_prefs;
    ProxyCoreControl& m_core;
    ProxyStateStore& m_store;
    ProxyState m_state;
    ReplayStream<ProxyState> m_stateStream;
    StreamSubscription m_statusSubscription;
};

}  // namespace kaliro::core_control
