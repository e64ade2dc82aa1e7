/*
 * Turns stored nodes and selectors into the core's outbound handlers and selectors. buildOutbounds
 * and buildSelectors both walk the router's rules and emit only what a rule names, once each,
 * looking everything up in ConfigSources. Nodes pass through handlerConfigOfNode, which retags a
 * copy and strips key-log files; selectors come either from the preferences through
 * manualSelectorConfig or from a stored row through selectorConfigFromRow. A missing node is
 * skipped as a rule's target but is an error as a landing node, so the sources must hold the
 * landing nodes as well as the nodes named by rules.
 */
#include "app/core_control/config/outbound_sections.h"

#include "app/core_control/config/config_exception.h"
#include "app/routing/rules/built_in_rules.h"

#include "zuel/proxy.pb.h"
#include "zuel/transport.pb.h"

#include <QSet>

#include <stdexcept>

namespace kaliro::core_control {
namespace {

// manualSelectorConfig casts the stored strategy to the core's enum by number, which is right only
// while these values agree.
static_assert(static_cast<int>(BalanceStrategy::RANDOM) == zuel::RANDOM);
static_assert(static_cast<int>(BalanceStrategy::MEMORY) == zuel::MEMORY);

// Serves each message type that has both a TLS and a REALITY block, here the transport and the
// split-HTTP download settings. The has_ tests matter because a mutable_ call would create the
// block in a node that has none.
template <typename Security>
void clearKeyLogs(Security& security)
{
    if (security.has_tls())
        security.mutable_tls()->clear_masterkeylog();
    if (security.has_reality())
        security.mutable_reality()->clear_masterkeylog();
}

// Overload resolution prefers this non-template version for a whole handler; the calls inside it
// pass the nested messages to the template. The download settings of split HTTP carry their own
// security block, so clearing the transport alone would leave a key log behind.
void clearKeyLogs(zuel::OutboundHandlerConfig& handler)
{
    if (handler.has_transport()) {
        zuel::TransportConfig& transport = *handler.mutable_transport();
        clearKeyLogs(transport);
        if (transport.has_splithttp() && transport.splithttp().has_downloadsettings())
            clearKeyLogs(*transport.mutable_splithttp()->mutable_downloadsettings());
    }
    // This protocol keeps its TLS settings inside the packed protocol message, out of reach of the
    // transport pass above.
    if (handler.protocol().Is<zuel::proxy::Hysteria2ClientConfig>()) {
        zuel::proxy::Hysteria2ClientConfig hysteria;
        // Repacked only when there is something to clear: the bytes stay as stored.
        if (handler.protocol().UnpackTo(&hysteria) && !hysteria.tlsconfig().masterkeylog().empty()) {
            hysteria.mutable_tlsconfig()->clear_masterkeylog();
            handler.mutable_protocol()->PackFrom(hysteria);
        }
    }
}

}  // namespace

std::string nodeTag(qint64 id)
{
    return std::to_string(id);
}

// "42" gives 42 and "direct" gives none; a number too large for qint64 also gives none, since the
// conversion reports failure.
std::optional<qint64> nodeIdOfTag(const std::string& tag)
{
    bool isNumber = false;
    const qint64 id = QString::fromStdString(tag).toLongLong(&isNumber, 10);
    return isNumber ? std::optional<qint64>(id) : std::nullopt;
}

// Works on a copy. In a chain only the chain itself gets the node's tag; the hops keep their
// stored tags and are cleared one by one. A config with no outbound is treated as a chain.
zuel::HandlerConfig handlerConfigOfNode(const NodeRow& node)
{
    zuel::HandlerConfig config = node.config;
    const std::string tag = nodeTag(node.id);
    if (config.has_outbound()) {
        config.mutable_outbound()->set_tag(tag);
        clearKeyLogs(*config.mutable_outbound());
    } else {
        config.mutable_chain()->set_tag(tag);
        for (zuel::OutboundHandlerConfig& hop : *config.mutable_chain()->mutable_handlers())
            clearKeyLogs(hop);
    }
    return config;
}

std::vector<zuel::HandlerConfig> handlerConfigsOfNodes(const std::vector<NodeRow>& nodes)
{
    std::vector<zuel::HandlerConfig> configs;
    configs.reserve(nodes.size());
    for (const NodeRow& node : nodes)
        configs.push_back(handlerConfigOfNode(node));
    return configs;
}

// Built on the first call and shared afterwards; callers that need to change it must copy it.
const zuel::HandlerConfig& defaultDirectHandler()
{
    static const zuel::HandlerConfig handler = [] {
        zuel::HandlerConfig h;
        h.mutable_outbound()->set_tag(routing::kDirectOutboundTag);
        h.mutable_outbound()->mutable_protocol()->PackFrom(zuel::proxy::FreedomConfig());
        return h;
    }();
    return handler;
}

zuel::OutboundConfig buildOutbounds(const zuel::RouterConfig& router, const ConfigSources& sources)
{
    zuel::OutboundConfig outbounds;
    *outbounds.add_handlers() = defaultDirectHandler();
    QSet<qint64> added;
    for (const zuel::RuleConfig& rule : router.rules()) {
        const std::string& tag = rule.outboundtag();
        // The direct handler is already in the list, the DNS tag names no stored node, and an
        // empty tag means the rule names no outbound.
        if (tag.empty() || tag == routing::kDirectOutboundTag || tag == routing::kDnsOutboundTag)
            continue;
        const std::optional<qint64> id = nodeIdOfTag(tag);
        if (!id)
            throw std::invalid_argument("Invalid radix-10 number: " + tag);
        // Rules tagged 7, 9, 7 add the nodes 7 and 9 after the direct handler. The set holds ids
        // that were really added, so a deleted node is passed over each time it is named.
        const auto node = sources.nodes.find(*id);
        if (node == sources.nodes.end() || added.contains(*id))
            continue;
        added.insert(*id);
        *outbounds.add_handlers() = handlerConfigOfNode(node->second);
    }
    return outbounds;
}

zuel::SelectorConfig manualSelectorConfig(const PreferenceStore& prefs)
{
    return manualSelectorConfig(prefs, prefs.proxySelectorManualLandHandlers());
}

zuel::SelectorConfig manualSelectorConfig(const PreferenceStore& prefs, const QList<qint64>& landHandlers)
{
    zuel::SelectorConfig selector;
    selector.set_tag(routing::kProxySelectorTag);
    selector.mutable_filter()->set_selected(true);  // the nodes marked selected in the node list
    selector.set_strategy(zuel::ALL);
    // Single mode always sends RANDOM; the stored balance strategy counts only in the multiple
    // mode.
    selector.set_balancestrategy(prefs.proxySelectorManualMode() == ProxySelectorManualNodeSelectionMode::single
                                     ? zuel::RANDOM
                                     : static_cast<zuel::BalanceStrategy>(prefs.proxySelectorManualMultipleBalanceStrategy()));
    for (qint64 id : landHandlers)
        selector.add_landhandlers(static_cast<quint32>(id));
    return selector;
}

zuel::SelectorConfig selectorConfigFromRow(const SelectorRow& row)
{
    zuel::SelectorConfig selector;
    selector.set_tag(row.name.toStdString());
    selector.set_strategy(row.config.strategy());
    selector.set_balancestrategy(row.config.balancestrategy());
    *selector.mutable_landhandlers() = row.config.landhandlers();
    zuel::SelectorConfig::Filter* filter = selector.mutable_filter();
    // With `all` set, the node, group and subscription lists of the row are not copied, so the
    // filter holds nothing but that flag.
    if (row.config.filter().all()) {
        filter->set_all(true);
        return selector;
    }
    for (quint32 id : row.handlerIds)
        filter->add_handlerids(id);
    for (const QString& group : row.groupNames)
        filter->add_grouptags(group.toStdString());
    for (quint32 id : row.subscriptionIds)
        filter->add_subids(id);
    return selector;
}

// Reads the stored row whatever the selector mode is, and does not check landing nodes as
// buildSelectors does.
std::optional<zuel::SelectorConfig> loadSelectorConfig(ConfigStoreReader& reader, const QString& name)
{
    const auto row = reader.selector(name);
    if (!row)
        return std::nullopt;
    return selectorConfigFromRow(*row);
}

QString selectorDisplayName(const zuel::SelectorConfig& selector, const std::optional<AppLocalizations>& localizations)
{
    if (localizations && selector.tag() == routing::kProxySelectorTag)
        return localizations->isChinese() ? QStringLiteral("代理") : QStringLiteral("Proxy");
    return QString::fromStdString(selector.tag());
}

zuel::SelectorsConfig buildSelectors(const zuel::RouterConfig& router, const PreferenceStore& prefs,
                                     const ConfigSources& sources)
{
    zuel::SelectorsConfig selectors;
    QSet<QString> added;
    for (const zuel::RuleConfig& rule : router.rules()) {
        const QString tag = QString::fromStdString(rule.selectortag());
        if (tag.isEmpty() || added.contains(tag))
            continue;
        zuel::SelectorConfig selector;
        // Only manual mode builds the proxy selector from the preferences; in the other modes its
        // tag is looked up among the stored rows like any other. The landing nodes come from the
        // sources, the same place the check below looks them up.
        if (rule.selectortag() == routing::kProxySelectorTag && prefs.proxySelectorMode() == ProxySelectorMode::manual) {
            selector = manualSelectorConfig(prefs, sources.manualLandHandlers);
        } else {
            const auto row = sources.selectors.find(tag);
            if (row == sources.selectors.end())
                continue;  // the rule keeps naming a selector the core does not have
            selector = selectorConfigFromRow(row->second);
        }
        // The first landing node without a row ends the build. Without localizations the message
        // is in English and shows the selector's raw tag.
        for (quint32 id : selector.landhandlers()) {
            if (sources.nodes.count(id))
                continue;
            const auto localizations = currentLocalizations();
            const QString name = selectorDisplayName(selector, localizations);
            throw ConfigException(
                localizations && localizations->isChinese()
                    ? QStringLiteral("选择器") + name + QStringLiteral("使用已删除的节点作为落地节点，请删除该落地节点并重试")
                    : QStringLiteral("Selector ") + name +
                          QStringLiteral(" uses a deleted node as landing node, please remove it and retry"));
        }
        added.insert(tag);
        *selectors.add_selectors() = std::move(selector);
    }
    return selectors;
}

}  // namespace kaliro::core_control
