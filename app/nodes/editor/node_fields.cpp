/*
 * Edits one outbound node: it loads a stored config into text fields and one settings message per
 * protocol, checks them, and builds a config again. The constructor unpacks the stored protocol
 * into its message and then lets setProtocol() create the form over it. The protocol forms edit
 * those messages in place, while the transport form builds its own message. validate() has to run
 * before buildConfig(), because forms may write their text into the messages only then.
 */
#include "app/nodes/editor/node_fields.h"

#include "app/core_messages/any_packing.h"
#include "app/core_messages/proxy_factories.h"
#include "app/nodes/editor/port_field.h"
#include "app/nodes/node_list/node_labels.h"

namespace kaliro::nodes::editor {

namespace {

// The windows are 8 MiB (8 * 1024 * 1024) for a stream and 20 MiB for the connection; the initial
// and maximum sizes are set equal.
constexpr std::uint64_t kStreamWindow = 8388608;
constexpr std::uint64_t kConnectionWindow = 20971520;

zuel::proxy::Hysteria2ClientConfig newHysteria2()
{
    zuel::proxy::Hysteria2ClientConfig config;
    // Calling a mutable accessor marks the submessage as present even when nothing is set in it,
    // as with the bandwidth and obfs calls below.
    config.mutable_tlsconfig();
    *config.mutable_quic() = core_messages::makeHysteria2QuicConfig({.initialStreamReceiveWindowBytes = kStreamWindow,
                                                                     .maxStreamReceiveWindowBytes = kStreamWindow,
                                                                     .initialConnectionReceiveWindowBytes = kConnectionWindow,
                                                                     .maxConnectionReceiveWindowBytes = kConnectionWindow});
    config.set_fastopen(true);
    config.mutable_bandwidth();
    config.mutable_obfs();
    return config;
}

}  // namespace

QString protocolDisplayLabel(ProxyProtocolLabel label)
{
    switch (label) {
    case ProxyProtocolLabel::vmess:
        return QStringLiteral("VMess");
    case ProxyProtocolLabel::trojan:
        return QStringLiteral("Trojan");
    case ProxyProtocolLabel::vless:
        return QStringLiteral("VLESS");
    case ProxyProtocolLabel::shadowsocks:
        return QStringLiteral("Shadowsocks");
    case ProxyProtocolLabel::socks:
        return QStringLiteral("SOCKS");
    case ProxyProtocolLabel::hysteria2:
        // Leaves the switch for the return below it, so the function has a result on each path.
        break;
    }
    return QStringLiteral("Hysteria2");
}

QList<ProxyProtocolLabel> protocolChoices()
{
    return {ProxyProtocolLabel::vmess,       ProxyProtocolLabel::trojan, ProxyProtocolLabel::vless,
            ProxyProtocolLabel::shadowsocks, ProxyProtocolLabel::socks,  ProxyProtocolLabel::hysteria2};
}

std::optional<QString> checkNodeName(const QString& name)
{
    // The comparison is exact and case-sensitive: "direct" is refused, "Direct" passes.
    if (name == QLatin1String("direct") || name == QLatin1String("dns"))
        return QStringLiteral("Name cannot be \"direct\" or \"dns\"");
    return std::nullopt;
}

NodeFields::NodeFields(const zuel::OutboundHandlerConfig* stored) : m_hysteria2(newHysteria2())
{
    // These defaults are set before the stored protocol is unpacked, so they remain in the
    // messages of the protocols the stored node does not use.
    m_vmess.set_security(zuel::proxy::SecurityType_AUTO);
    m_vless.set_encryption("none");
    if (stored) {
        m_stored = *stored;
        name = QString::fromStdString(stored->tag());
        address = QString::fromStdString(stored->address());
        port = formatPortField(*stored);
        mux = stored->enablemux();
        m_protocol = core_messages::protocolLabelOf(stored->protocol());
        // Indexed by the enum's number, so the order must match the values of ProxyProtocolLabel;
        // buildConfig() has the same list and must change with it.
        google::protobuf::Message* own[] = {&m_vmess, &m_trojan, &m_vless, &m_shadowsocks, &m_socks, &m_hysteria2};
        core_messages::unpackAnyInto(stored->protocol(), *own[static_cast<int>(m_protocol)]);
    }
    // Comes last because forms such as the Shadowsocks one copy their text from the message when
    // they are constructed.
    setProtocol(m_protocol);
}

// Replaces the form even when the protocol stays the same, so pointers to the previous form become
// invalid. The message behind it stays. Shadowsocks or SOCKS text that validate() has not yet
// written is lost with the old form.
void NodeFields::setProtocol(ProxyProtocolLabel protocol)
{
    m_protocol = protocol;
    switch (protocol) {
    case ProxyProtocolLabel::vmess:
        m_protocolForm = std::make_unique<VmessFields>(m_vmess);
        break;
    case ProxyProtocolLabel::trojan:
        m_protocolForm = std::make_unique<TrojanFields>(m_trojan);
        break;
    case ProxyProtocolLabel::vless:
        m_protocolForm = std::make_unique<VlessFields>(m_vless);
        break;
    case ProxyProtocolLabel::shadowsocks:
        m_protocolForm = std::make_unique<ShadowsocksFields>(m_shadowsocks);
        break;
    case ProxyProtocolLabel::socks:
        m_protocolForm = std::make_unique<SocksFields>(m_socks);
        break;
    case ProxyProtocolLabel::hysteria2:
        m_protocolForm = std::make_unique<Hysteria2Fields>(m_hysteria2);
        break;
    }
    // Switching between two protocols other than Hysteria2 keeps the existing transport form with
    // its edits; a new one is made just when there is none.
    if (protocol == ProxyProtocolLabel::hysteria2)
        m_transport.reset();
    else if (!m_transport)
        m_transport = std::make_unique<TransportFields>(m_stored.has_transport() ? &m_stored.transport() : nullptr);
}

FieldErrors NodeFields::validate()
{
    FieldErrors errors;
    addError(errors, QStringLiteral("Name"), checkNodeName(name));
    if (address.isEmpty())
        errors.insert(QStringLiteral("Address"), QStringLiteral("Server address cannot be empty"));
    addError(errors, QStringLiteral("Port"), checkPortText(port));
    // The variant holds a different form type per protocol; the generic lambda calls the
    // validate() of the current one, which may also write into its message.
    std::visit([&](auto& form) { addErrors(errors, QStringLiteral("protocol"), form->validate()); }, m_protocolForm);
    if (m_transport)
        addErrors(errors, QStringLiteral("transport"), m_transport->validate());
    return errors;
}

zuel::OutboundHandlerConfig NodeFields::buildConfig() const
{
    // Same order as in the constructor. The message picked from it is packed as it stands, so it
    // holds what the last validate() wrote.
    const google::protobuf::Message* own[] = {&m_vmess, &m_trojan, &m_vless, &m_shadowsocks, &m_socks, &m_hysteria2};
    zuel::OutboundHandlerConfig config = m_stored;
    config.set_tag(name.toStdString());
    config.set_address(address.toStdString());
    config.set_enablemux(mux);
    // A single port is stored as the range from it to itself.
    config.clear_port();
    // The list is repeated, so without clearing it the new ranges would be appended to the stored
    // ones.
    config.clear_ports();
    // "443,1000-2000" adds 443 to 443 and 1000 to 2000. Text that does not parse adds no range,
    // which is why validate() must pass first. value_or() returns the list by value, so it
    // outlives the temporary optional during the loop.
    for (const auto& range : parsePortRanges(port).value_or(QList<zuel::common::net::PortRange>{}))
        *config.add_ports() = range;
    if (m_transport)
        *config.mutable_transport() = m_transport->buildConfig();
    else
        config.clear_transport();
    *config.mutable_protocol() = core_messages::packAny(*own[static_cast<int>(m_protocol)]);
    return config;
}

}  // namespace kaliro::nodes::editor
