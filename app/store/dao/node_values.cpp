/*
 * Derives the values that a node's configuration implies and turns node rows into value sets for
 * storing, or into changed copies. The sni column is computed from the configuration each time a
 * value set is made, so the two agree in what toCompanion returns.
 */
#include "app/store/dao/node_values.h"

namespace kaliro::store {

QString nodeDisplayName(const HandlerConfig& config)
{
    // A configuration with neither part falls through to the outbound's default message, whose tag
    // is empty.
    if (config.has_chain())
        return QString::fromStdString(config.chain().tag());
    return QString::fromStdString(config.outbound().tag());
}

QString nodeDisplayName(const OutboundHandler& node) { return nodeDisplayName(*node.config); }

QString nodeSni(const HandlerConfig& config)
{
    if (!config.has_outbound())
        return {};
    const zuel::TransportConfig& transport = config.outbound().transport();
    if (!transport.has_tls())
        return {};
    return QString::fromStdString(transport.tls().servername());
}

namespace {

// toCompanion without the configuration.
OutboundHandlersCompanion companionWithoutConfig(const OutboundHandler& node)
{
    OutboundHandlersCompanion c;
    c.selected = node.selected;
    c.countryCode = node.countryCode;
    c.sni = nodeSni(node.config);
    c.speed = node.speed;
    c.ping = node.ping;
    c.ok = node.ok;
    c.serverIp = node.serverIp;
    c.subId = node.subId;
    return c;
}

}  // namespace

OutboundHandlersCompanion toCompanion(const OutboundHandler& node)
{
    OutboundHandlersCompanion c = companionWithoutConfig(node);
    c.config = node.config;
    return c;
}

OutboundHandler copyWith(const OutboundHandler& node, const OutboundHandlerChanges& changes)
{
    // Starting from a full copy carries over the fields that have no replacement, such as config
    // and country code.
    OutboundHandler copy = node;
    copy.id = changes.id.value_or(node.id);
    copy.ok = changes.ok.value_or(node.ok);
    copy.ping = changes.ping.value_or(node.ping);
    copy.selected = changes.selected.value_or(node.selected);
    copy.speed = changes.speed.value_or(node.speed);
    // The node's own subId is optional too, so an absent change cannot mean "clear it": a copy can
    // move to another subscription but not lose its subscription here.
    if (changes.subId)
        copy.subId = changes.subId;
    copy.speedTesting = changes.speedTesting.value_or(node.speedTesting);
    copy.latencyTesting = changes.latencyTesting.value_or(node.latencyTesting);
    copy.marked = changes.marked.value_or(node.marked);
    copy.serverIp.clear();
    copy.protocolLabel.reset();
    return copy;
}

}  // namespace kaliro::store
