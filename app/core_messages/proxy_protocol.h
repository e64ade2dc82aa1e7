#pragma once

#include <string>

namespace google::protobuf {
class Any;
}

namespace kaliro::core_messages {

// The client protocols a node can use, in the order in which the node editor
// offers them.
enum class ProxyProtocolLabel { vmess, trojan, vless, shadowsocks, socks, hysteria2 };

// The protocol whose full type URL equals the Any's type URL exactly (letter case
// and prefix included). Any other URL, the empty one too, throws MessageError
// "unknown protocol: " followed by the URL; the Any is only read.
ProxyProtocolLabel protocolLabelOf(const google::protobuf::Any& protocol);

// "type.googleapis.com/zuel.proxy.VmessClientConfig" and so on.
std::string protocolTypeUrl(ProxyProtocolLabel label);

} // namespace kaliro::core_messages
