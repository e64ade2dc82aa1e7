/*
 * Translates between the protocol labels and the type URLs under which their settings are packed.
 * Both directions go through settingsDescriptor, so the message names come from the generated
 * schema and are not kept in a second table.
 */
#include "app/core_messages/proxy_protocol.h"

#include "app/core_messages/any_packing.h"
#include "app/core_messages/message_error.h"
#include "zuel/proxy.pb.h"

#include <array>
#include <utility>

namespace kaliro::core_messages {
namespace {

const google::protobuf::Descriptor* settingsDescriptor(ProxyProtocolLabel label)
{
    switch (label) {
    case ProxyProtocolLabel::vmess:
        return zuel::proxy::VmessClientConfig::descriptor();
    case ProxyProtocolLabel::trojan:
        return zuel::proxy::TrojanClientConfig::descriptor();
    case ProxyProtocolLabel::vless:
        return zuel::proxy::VlessClientConfig::descriptor();
    case ProxyProtocolLabel::shadowsocks:
        return zuel::proxy::ShadowsocksClientConfig::descriptor();
    case ProxyProtocolLabel::socks:
        return zuel::proxy::SocksClientConfig::descriptor();
    case ProxyProtocolLabel::hysteria2:
        return zuel::proxy::Hysteria2ClientConfig::descriptor();
    }
    // Reached only by a value outside the enum's labels. protocolTypeUrl dereferences the result,
    // so a new label needs its case above.
    return nullptr;
}

} // namespace

std::string protocolTypeUrl(ProxyProtocolLabel label)
{
    return typeUrlFor(settingsDescriptor(label)->full_name());
}

ProxyProtocolLabel protocolLabelOf(const google::protobuf::Any& protocol)
{
    // The order in which the node pages have always tried the kinds.
    static constexpr std::array kRecognitionOrder = {
        ProxyProtocolLabel::shadowsocks, ProxyProtocolLabel::vmess, ProxyProtocolLabel::trojan,
        ProxyProtocolLabel::socks,       ProxyProtocolLabel::vless, ProxyProtocolLabel::hysteria2,
    };
    for (const ProxyProtocolLabel label : kRecognitionOrder) {
        // The six URLs differ, so the order affects only how many comparisons are made. A label
        // missing from the list would end in the throw below.
        if (protocol.type_url() == protocolTypeUrl(label))
            return label;
    }
    throw MessageError("unknown protocol: " + protocol.type_url());
}

} // namespace kaliro::core_messages
