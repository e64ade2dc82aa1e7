/*
 * Decodes arbitrary bytes as share text and aborts, naming the property, at the first one that
 * does not hold. A refusal for length is judged first, as it leaves no reply to examine. After
 * that come the reply as a whole, the number of results and each node.
 */
#include "fuzz/share_text_property.h"

#include "platform/core_library/share_links/share_text_decoder.h"

#include "zuel/proxy.pb.h"

#include <google/protobuf/util/message_differencer.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace kaliro::fuzz {

namespace {

[[noreturn]] void broken(const char* property)
{
    std::fprintf(stderr, "share text decoder: %s\n", property);
    std::abort();
}

// Tries the listed settings types by their full type URL. An unlisted type and a payload that does
// not parse both give false.
bool settingsUnpack(const google::protobuf::Any& protocol)
{
    zuel::proxy::VlessClientConfig vless;
    zuel::proxy::VmessClientConfig vmess;
    zuel::proxy::TrojanClientConfig trojan;
    zuel::proxy::ShadowsocksClientConfig shadowsocks;
    zuel::proxy::SocksClientConfig socks;
    zuel::proxy::Hysteria2ClientConfig hysteria2;
    google::protobuf::Message* const settings[] = {&vless, &vmess, &trojan, &shadowsocks, &socks, &hysteria2};
    for (google::protobuf::Message* candidate : settings) {
        if (protocol.type_url() == "type.googleapis.com/" + candidate->GetDescriptor()->full_name())
            return protocol.UnpackTo(candidate);
    }
    return false;
}

}  // namespace

void checkShareTextInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zuel::api::DecodeResponse decoded;
    try {
        decoded = devcore::decodeShareText(text);
    } catch (const std::length_error&) {
        // Only a text longer than the bound may be refused; one of exactly kMaxShareTextBytes must
        // decode. Other exceptions are not caught, so they end the run as well.
        if (size <= devcore::kMaxShareTextBytes)
            broken("text within the bound was refused");
        return;
    }
    zuel::api::DecodeResponse reparsed;
    if (!reparsed.ParseFromString(decoded.SerializeAsString())
        || !google::protobuf::util::MessageDifferencer::Equals(decoded, reparsed))
        broken("the reply does not parse back the same");
    // Three input bytes allow at most three nodes and failed lines together, and empty input
    // allows none.
    if (static_cast<std::size_t>(decoded.handlers_size() + decoded.failednodes_size()) > size)
        broken("more results than input bytes");
    for (const zuel::OutboundHandlerConfig& node : decoded.handlers()) {
        // A single port is a range with equal ends, such as 443 to 443, so checking `from` against
        // 1..65535 covers `to` too.
        if (node.address().empty() || node.ports_size() != 1 || node.ports(0).from() != node.ports(0).to()
            || node.ports(0).from() == 0 || node.ports(0).from() > 65535)
            broken("a node without address or with a port out of range");
        if (!settingsUnpack(node.protocol()))
            broken("a node whose settings do not unpack");
    }
}

}  // namespace kaliro::fuzz
