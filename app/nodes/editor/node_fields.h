#pragma once

#include "app/core_messages/proxy_protocol.h"
#include "app/nodes/editor/field_errors.h"
#include "app/nodes/editor/hysteria2_fields.h"
#include "app/nodes/editor/shadowsocks_fields.h"
#include "app/nodes/editor/socks_fields.h"
#include "app/nodes/editor/transport_fields.h"
#include "app/nodes/editor/trojan_fields.h"
#include "app/nodes/editor/vless_fields.h"
#include "app/nodes/editor/vmess_fields.h"

#include "zuel/handler.pb.h"

#include <QList>

#include <memory>
#include <variant>

namespace kaliro::nodes::editor {

using core_messages::ProxyProtocolLabel;

// "VMess", "Trojan", "VLESS", "Shadowsocks", "SOCKS", "Hysteria2".
QString protocolDisplayLabel(ProxyProtocolLabel label);
QList<ProxyProtocolLabel> protocolChoices();

// The main form of one node: name, address, port, mux, the chosen protocol's form
// over one settings message per protocol (kept while the form lives, so choices
// survive switching away and back) and, except for Hysteria2, the transport.
// A stored config is read once; buildConfig() starts from it and overwrites only
// what the form shows, so fields the form never shows are saved back unchanged.
class NodeFields {
public:
    using ProtocolForm = std::variant<std::unique_ptr<VmessFields>, std::unique_ptr<TrojanFields>,
                                      std::unique_ptr<VlessFields>, std::unique_ptr<ShadowsocksFields>,
                                      std::unique_ptr<SocksFields>, std::unique_ptr<Hysteria2Fields>>;

    // Throws core_messages::MessageError "unknown protocol: …" for a stored
    // protocol of another type, and std::invalid_argument for a stored VLESS flow
    // the form cannot show.
    explicit NodeFields(const zuel::OutboundHandlerConfig* stored = nullptr);
    NodeFields(const NodeFields&) = delete;
    NodeFields& operator=(const NodeFields&) = delete;

    QString name;
    QString address;
    QString port;
    bool mux = false;

    ProxyProtocolLabel protocol() const { return m_protocol; }
    // Creates the protocol's form afresh; the transport goes for Hysteria2 and
    // starts again from the stored one when another protocol follows it.
    void setProtocol(ProxyProtocolLabel protocol);
    ProtocolForm& protocolForm() { return m_protocolForm; }
    // None while Hysteria2 is chosen.
    TransportFields* transport() { return m_transport.get(); }

    // Keys "Name", "Address", "Port", "protocol.…" and "transport.…".
    FieldErrors validate();
    // Call only after validate() passed. Values beyond their fields' ranges throw
    // std::out_of_range.
    zuel::OutboundHandlerConfig buildConfig() const;

private:
    zuel::OutboundHandlerConfig m_stored;
    ProxyProtocolLabel m_protocol = ProxyProtocolLabel::vmess;
    zuel::proxy::VmessClientConfig m_vmess;
    zuel::proxy::TrojanClientConfig m_trojan;
    zuel::proxy::VlessClientConfig m_vless;
    zuel::proxy::ShadowsocksClientConfig m_shadowsocks;
    zuel::proxy::SocksClientConfig m_socks;
    zuel::proxy::Hysteria2ClientConfig m_hysteria2;
    ProtocolForm m_protocolForm;
    std::unique_ptr<TransportFields> m_transport;
};

// The Name field's check: "direct" and "dns" name the built-in outbounds.
std::optional<QString> checkNodeName(const QString& name);

}  // namespace kaliro::nodes::editor
