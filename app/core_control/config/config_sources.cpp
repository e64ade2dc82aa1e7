/*
 * Collects what a configuration build needs from the store and supplies the rule list of the
 * selected mode. The gathering walks those rules to learn which selectors and nodes they name,
 * then reads just these, so a large catalogue is not loaded whole. The order of the reads matters:
 * the mode's row gives the rules, the rules give the selectors, and the selectors' landing
 * handlers add to the nodes that are read last.
 */
#include "app/core_control/config/config_sources.h"

#include "app/core_control/config/base_rules.h"
#include "app/core_control/config/outbound_sections.h"
#include "app/routing/rules/built_in_rules.h"
#include "app/store/store_error.h"

#include <set>

namespace kaliro::core_control {
namespace {

std::vector<zuel::RuleConfig> builtInModeRules(DefaultRouteMode mode)
{
    std::vector<zuel::RuleConfig> rules = builtInBaseRules();
    const auto append = [&rules](const std::vector<zuel::RuleConfig>& more) { rules.insert(rules.end(), more.begin(), more.end()); };
    append(routing::buildAppRules());
    switch (mode) {
    case DefaultRouteMode::proxyAll: append(routing::buildProxyAllModeRules()); break;
    case DefaultRouteMode::white: append(routing::buildWhitelistModeRules()); break;
    case DefaultRouteMode::black: append(routing::buildBlacklistModeRules()); break;
    }
    return rules;
}

}  // namespace

const CustomRouteModeRow& customModeRow(const ConfigSources& sources)
{
    // For custom modes only: a built-in mode has no row, and std::get would then throw
    // std::bad_variant_access instead of the store's error.
    if (!sources.customMode)
        throw store::StoreError(QStringLiteral("No element: no custom routing mode named ") + std::get<QString>(sources.routingMode));
    return *sources.customMode;
}

void forEachRouterRule(const ConfigSources& sources, const std::function<void(const zuel::RuleConfig&)>& visit)
{
    if (const auto* mode = std::get_if<DefaultRouteMode>(&sources.routingMode)) {
        for (const zuel::RuleConfig& rule : builtInModeRules(*mode))
            visit(rule);
        return;
    }
    // The custom mode's own rules are read where they are, not copied (there may be
    // thousands).
    const CustomRouteModeRow& row = customModeRow(sources);
    // A custom mode gets just these two of the base rules; the other four are not added here.
    visit(tunDnsRule());
    visit(dnsOverTlsRejectRule());
    for (const zuel::RuleConfig& rule : row.routerConfig->rules())
        visit(rule);
}

ConfigSources gatherConfigSources(ConfigStoreReader& reader, const RoutingMode& routingMode, const QList<qint64>& manualLandHandlers)
{
    ConfigSources sources;
    sources.routingMode = routingMode;
    sources.manualLandHandlers = manualLandHandlers;
    if (const auto* name = std::get_if<QString>(&routingMode))
        sources.customMode = reader.customRouteMode(*name);
    sources.dnsServers = reader.dnsServers();
    sources.dnsRecords = reader.dnsRecords();
    sources.sets = reader.setRows();

    // A set, so that an id named twice is asked for once: landing nodes 5, 3, 5 and a selector's
    // 3, 9 end as 3, 5, 9.
    std::set<qint64> nodeIds(manualLandHandlers.begin(), manualLandHandlers.end());
    std::set<std::string> selectorTags;
    // Without its row a custom mode's walk would throw; skipping it lets the gathering finish with
    // the manual landing nodes alone.
    if (std::holds_alternative<DefaultRouteMode>(routingMode) || sources.customMode) {
        forEachRouterRule(sources, [&](const zuel::RuleConfig& rule) {
            if (!rule.selectortag().empty())
                selectorTags.insert(rule.selectortag());
            if (const std::optional<qint64> id = nodeIdOfTag(rule.outboundtag()))
                nodeIds.insert(*id);
        });
    }
    // One read for all the selectors the rules name.
    std::vector<QString> tags;
    tags.reserve(selectorTags.size());
    for (const std::string& tag : selectorTags)
        tags.push_back(QString::fromStdString(tag));
    for (SelectorRow& row : reader.selectorsNamed(tags)) {
        // Has to come before the node read below, which would otherwise miss these landing nodes.
        for (quint32 id : row.config.landhandlers())
            nodeIds.insert(id);
        const QString name = row.name;
        sources.selectors.emplace(name, std::move(row));
    }
    // An id with no stored node gets no entry, so a later lookup in the map may find nothing.
    for (NodeRow& node : reader.nodesByIds(std::vector<qint64>(nodeIds.begin(), nodeIds.end()))) {
        const qint64 id = node.id;
        sources.nodes.emplace(id, std::move(node));
    }
    return sources;
}

}  // namespace kaliro::core_control
