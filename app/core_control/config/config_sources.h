#pragma once

#include "app/core_control/config/config_store_reader.h"
#include "app/base/preference_store.h"

#include <QHash>

#include <functional>
#include <map>
#include <unordered_map>

namespace kaliro::core_control {

// Everything one build reads from the store, gathered in one step so that the
// sections are pure functions of it, the preferences and each other.
struct ConfigSources {
    RoutingMode routingMode = DefaultRouteMode::black;
    // For a custom mode: its row, or none when the row is missing (the build then
    // fails at the first section that needs it, with the store's error).
    std::optional<CustomRouteModeRow> customMode;
    std::vector<DnsServerRow> dnsServers;
    std::vector<zuel::Record> dnsRecords;
    SetRows sets;
    // The stored selectors the rules name.
    std::map<QString, SelectorRow> selectors;
    // The manual proxy selector's landing nodes as the gathering read them from the
    // preferences: the build uses these, not the preferences of when it goes on, which
    // a change made meanwhile has moved past the nodes that were looked up (that change
    // brings its own build).
    QList<qint64> manualLandHandlers;
    // The nodes the rules and the landing handlers name that exist.
    std::unordered_map<qint64, NodeRow> nodes;
};

// Blocking; run off the UI thread. `manualLandHandlers` are the landing nodes of the
// manual proxy selector, which the preferences hold.
ConfigSources gatherConfigSources(ConfigStoreReader& reader, const RoutingMode& routingMode, const QList<qint64>& manualLandHandlers);

// Calls `visit` with each rule of the selected mode as the core gets them, in order.
// For a custom mode whose row is missing, fails with the store's error.
void forEachRouterRule(const ConfigSources& sources, const std::function<void(const zuel::RuleConfig&)>& visit);

// The custom mode's row, or the store's error for a missing single row.
const CustomRouteModeRow& customModeRow(const ConfigSources& sources);

}  // namespace kaliro::core_control
