#pragma once

#include "app/core_control/controller/zuel_status.h"
#include "app/base/preference_enums.h"
#include "app/base/default_route_mode.h"
#include "app/store/rows.h"

#include "zuel/selector.pb.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace kaliro::core_control {

// Text forms of the enumerations kept in the preferences by position:
// "InboundMode.tun", "ProxySelectorMode.auto", "ProxySelectorManualNodeSelectionMode.single".
QString inboundModeText(InboundMode mode);
QString proxySelectorModeText(ProxySelectorMode mode);
QString manualNodeSelectionModeText(ProxySelectorManualNodeSelectionMode mode);

// The routing mode the user chose: a built-in mode or a stored custom mode.
using ProxyRoutingMode = std::variant<DefaultRouteMode, store::CustomRouteMode>;

// Whether a custom mode routes anything through the proxy selector "代理".
bool usesProxySelector(const store::CustomRouteMode& mode);

// The home panel's manual node choice.
struct ManualSelectorSettings {
    ProxySelectorManualNodeSelectionMode nodeSelectionMode = ProxySelectorManualNodeSelectionMode::single;
    BalanceStrategy balanceStrategy = BalanceStrategy::MEMORY;
    QList<qint64> landHandlerIds;

    bool operator==(const ManualSelectorSettings&) const = default;
};

// The user's proxy choices and the core's run status, as views see them. A new value
// is published for every change; a value is never changed once published.
struct ProxyState {
    ZuelStatus status = ZuelStatus::unknown;
    // None while a stored custom mode has not been read yet (or no longer exists).
    std::optional<ProxyRoutingMode> routingMode;
    // None for a custom mode until it has been read.
    std::optional<bool> usesProxySelector;
    ProxySelectorMode proxySelectorMode = ProxySelectorMode::manual;
    ManualSelectorSettings manualSettings;
    std::optional<zuel::SelectorConfig> autoSelectorConfig;
    InboundMode inboundMode = InboundMode::tun;
    bool fakeDns = true;

    friend bool operator==(const ProxyState& a, const ProxyState& b);
};

}  // namespace kaliro::core_control
