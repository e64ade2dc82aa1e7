#pragma once

#include "app/core_control/proxy_state/proxy_state.h"

#include <variant>

namespace kaliro::core_control {

// The events ProxyStateController takes. Where a view edits a value (the chain of
// landing nodes, the automatic selector), the event carries the new value.
struct ProxyStateLoadEvent {};
struct ConnectEvent {};
struct DisconnectEvent {};
struct RoutingModeChangedEvent {
    ProxyRoutingMode mode;
};
struct CustomRoutingModeUpdatedEvent {
    store::CustomRouteMode row;
};
struct CustomRoutingModeDeletedEvent {
    store::CustomRouteMode row;
};
struct InboundModeChangedEvent {
    InboundMode mode;
};
struct ProxySelectorModeChangedEvent {
    ProxySelectorMode mode;
};
struct ManualNodeSelectionModeChangedEvent {
    ProxySelectorManualNodeSelectionMode mode;
};
struct BalanceStrategyChangedEvent {
    BalanceStrategy strategy;
};
struct LandHandlersChangedEvent {
    QList<qint64> landHandlerIds;
};
// Only the first set flag counts, in this order.
struct AutoSelectorChangedEvent {
    zuel::SelectorConfig selector;  // as the selector form stored it
    bool strategyOrLandChanged = false;
    bool balanceChanged = false;
    bool filterChanged = false;
};
struct FakeDnsToggledEvent {
    bool enable = false;
};

using ProxyStateEvent =
    std::variant<ProxyStateLoadEvent, ConnectEvent, DisconnectEvent, RoutingModeChangedEvent, CustomRoutingModeUpdatedEvent,
                 CustomRoutingModeDeletedEvent, InboundModeChangedEvent, ProxySelectorModeChangedEvent,
                 ManualNodeSelectionModeChangedEvent, BalanceStrategyChangedEvent, LandHandlersChangedEvent,
                 AutoSelectorChangedEvent, FakeDnsToggledEvent>;

}  // namespace kaliro::core_control
