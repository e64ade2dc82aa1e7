/*
 * Builds a Trojan node from the part of a link after its scheme, with the transport taken from the
 * link's parameters.
 */
#include "platform/core_library/share_links/link_error.h"
#include "platform/core_library/share_links/link_text.h"
#include "platform/core_library/share_links/link_transport.h"
#include "platform/core_library/share_links/node_config.h"
#include "platform/core_library/share_links/protocol_links.h"

#include "zuel/proxy.pb.h"

namespace kaliro::devcore {

zuel::OutboundHandlerConfig decodeTrojanLink(std::string_view rest)
{
    const ShareLink link = parseShareLink(rest);
    zuel::proxy::TrojanClientConfig trojan;
    // The whole user part is the password and is not split at a colon, so "a:b" stays one
    // password. The check for an empty one comes after decoding.
    trojan.set_password(percentDecoded(link.userInfo));
    if (trojan.password().empty())
        throw LinkError("the link has no password");
    zuel::OutboundHandlerConfig config = nodeConfig(link.name, link.host, portNumber(link.port), trojan);
    // Trojan runs over TLS; a link says so only when it means something else.
    *config.mutable_transport() = linkTransport(link.params, "tls");
    return config;
}

}  // namespace kaliro::devcore
