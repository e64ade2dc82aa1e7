#pragma once

#include "app/store/companions.h"
#include "app/store/row_values.h"
#include "app/store/rows.h"

#include <optional>

namespace kaliro::store {

// The TLS server name of a node's transport; "" for a chain, a node without TLS
// (REALITY) and a Hysteria2 node (whose TLS sits in its protocol settings).
QString nodeSni(const HandlerConfig& config);

// The node's display name: the tag of its outbound or chain configuration.
QString nodeDisplayName(const HandlerConfig& config);
QString nodeDisplayName(const OutboundHandler& node);

// The value set that stores a node row: selected, country code, sni, speed, ping,
// ok, server IP, config and subscription id present; id and the test times and IPv6
// results absent, so an insert takes their defaults and an update keeps them.
OutboundHandlersCompanion toCompanion(const OutboundHandler& node);

// Replacements for OutboundHandler copies; an absent one keeps the value.
struct OutboundHandlerChanges {
    std::optional<qint64> id{};
    std::optional<qint64> ok{};
    std::optional<qint64> ping{};
    std::optional<bool> selected{};
    std::optional<double> speed{};
    std::optional<qint64> subId{};  // none keeps the current subscription
    std::optional<bool> speedTesting{};
    std::optional<bool> latencyTesting{};
    std::optional<bool> marked{};
};

// A copy with the given replacements. Keeps config and country code; always clears
// the server IP (a test is about to find it again) and the cached protocol label.
OutboundHandler copyWith(const OutboundHandler& node, const OutboundHandlerChanges& changes);

}  // namespace kaliro::store
