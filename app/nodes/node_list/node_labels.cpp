/*
 * Turns a node's stored configuration into the texts shown for it: name, protocol label and
 * address. A configuration holds either one outbound or a chain of them; the same per-outbound
 * function serves both, with the results for a chain joined in hop order. Protocol labels are
 * worked out once and kept on the row, and the two protocolLabel overloads differ only in how they
 * reach the configuration when that cache is empty. Names and addresses are worked out on each
 * call.
 */
#include "app/nodes/node_list/node_labels.h"

#include "app/core_messages/message_error.h"
#include "app/core_messages/proxy_protocol.h"
#include "app/store/dao/node_values.h"

#include <QStringList>

namespace kaliro::nodes {
namespace {

const QString kHopSeparator = QStringLiteral("→");

// A label without a case here falls out of the switch and gives an empty name. A MessageError from
// protocolLabelOf is left to outboundLabel to catch.
QString protocolName(const google::protobuf::Any& protocol)
{
    using core_messages::ProxyProtocolLabel;
    switch (core_messages::protocolLabelOf(protocol)) {
    case ProxyProtocolLabel::vmess: return QStringLiteral("VMess");
    case ProxyProtocolLabel::trojan: return QStringLiteral("Trojan");
    case ProxyProtocolLabel::vless: return QStringLiteral("VLESS");
    case ProxyProtocolLabel::shadowsocks: return QStringLiteral("Shadowsocks");
    case ProxyProtocolLabel::socks: return QStringLiteral("SOCKS");
    case ProxyProtocolLabel::hysteria2: return QStringLiteral("Hysteria2");
    }
    return {};
}

// Yields one suffix at most. A transport with none of these settings adds nothing to the label.
QString transportSuffix(const zuel::TransportConfig& t)
{
    if (t.has_websocket())
        return QStringLiteral("/WS");
    if (t.has_grpc())
        return QStringLiteral("/GRPC");
    if (t.has_http())
        return QStringLiteral("/HTTP");
    if (t.has_quic())
        return QStringLiteral("/QUIC");
    if (t.has_kcp())
        return QStringLiteral("/KCP");
    if (t.has_splithttp())
        return QStringLiteral("/XHTTP");
    if (t.has_httpupgrade())
        return QStringLiteral("/HTTPUPGRADE");
    return {};
}

// Builds the label from left to right as protocol, transport, security. Trojan over gRPC with
// Reality gives "Trojan/GRPC/Reality"; if the protocol is unknown, the same node gives
// "/GRPC/Reality".
QString outboundLabel(const zuel::OutboundHandlerConfig& config)
{
    QString label;
    try {
        label = protocolName(config.protocol());
    } catch (const core_messages::MessageError&) {
        // A stored node of a protocol this build does not know still gets its transport.
    }
    const zuel::TransportConfig& t = config.transport();
    label += transportSuffix(t);
    if (t.has_tls())
        label += QStringLiteral("/TLS");
    else if (t.has_reality())
        label += QStringLiteral("/Reality");
    return label;
}

QString outboundAddress(const zuel::OutboundHandlerConfig& config)
{
    return QString::fromStdString(config.address()) + QLatin1Char(':') + formatPortField(config);
}

// Calls text for each hop, from first to last. A single hop comes out without a separator, and a
// chain without hops gives an empty string.
template <typename Text>
QString joinHops(const zuel::ChainHandlerConfig& chain, Text text)
{
    QStringList parts;
    for (const zuel::OutboundHandlerConfig& hop : chain.handlers())
        parts << text(hop);
    return parts.join(kHopSeparator);
}

// Takes a function instead of the configuration, so that a row with a cached label never has its
// configuration fetched or parsed. The label is stored through a const reference to the node.
// Nothing here clears it, so it is only right while the node's configuration stays the same.
template <typename Config>
QString cachedProtocolLabel(const store::OutboundHandler& node, Config config)
{
    if (!node.protocolLabel) {
        const store::HandlerConfig& c = config();
        node.protocolLabel = c.has_chain() ? joinHops(c.chain(), outboundLabel) : outboundLabel(c.outbound());
    }
    return *node.protocolLabel;
}

}  // namespace

QString nodeName(const store::OutboundHandler& node) { return store::nodeDisplayName(node); }

QString protocolLabel(const store::OutboundHandler& node)
{
    // The spelled-out return type matters: without it the lambda would return the whole
    // configuration message by value, a copy for each label worked out.
    return cachedProtocolLabel(node, [&]() -> const store::HandlerConfig& { return *node.config; });
}

QString protocolLabel(const store::OutboundHandler& node, store::ScratchArena& scratch)
{
    return cachedProtocolLabel(node, [&]() -> const store::HandlerConfig& { return node.config.peek(scratch); });
}

QString nodeAddressText(const store::OutboundHandler& node)
{
    if (node.config->has_chain())
        return joinHops(node.config->chain(), outboundAddress);
    return outboundAddress(node.config->outbound());
}

QString formatPortField(const zuel::OutboundHandlerConfig& config)
{
    // Port ranges take precedence, and the single port is ignored when there are some. The ranges
    // 80 to 80 and 1000 to 2000 give "80,1000-2000".
    if (config.ports_size() > 0) {
        QStringList ranges;
        for (const auto& range : config.ports())
            ranges << (range.from() == range.to() ? QString::number(range.from())
                                                  : QStringLiteral("%1-%2").arg(range.from()).arg(range.to()));
        return ranges.join(QLatin1Char(','));
    }
    // Port 0 counts as not set and gives an empty text instead of "0".
    return config.port() != 0 ? QString::number(config.port()) : QString();
}

}  // namespace kaliro::nodes
