/*
 * Builds a VLESS node from the part of a link after its scheme, refusing a link without a user id
 * or with an unknown flow.
 */
#include "platform/core_library/share_links/link_error.h"
#include "platform/core_library/share_links/link_text.h"
#include "platform/core_library/share_links/link_transport.h"
#include "platform/core_library/share_links/node_config.h"
#include "platform/core_library/share_links/protocol_links.h"

#include "zuel/proxy.pb.h"

namespace kaliro::devcore {

zuel::OutboundHandlerConfig decodeVlessLink(std::string_view rest)
{
    const ShareLink link = parseShareLink(rest);
    zuel::proxy::VlessClientConfig vless;
    vless.set_id(percentDecoded(link.userInfo));
    if (vless.id().empty())
        throw LinkError("the link has no user id");
    // The editor knows these flows only and refuses to open a node with another.
    const std::string flow = param(link.params, "flow");
    // An empty flow is accepted and stored as it is. The comparison depends on case. The message
    // quotes at most 32 bytes, and toUtf8 follows the cut because it may split a character.
    if (!flow.empty() && flow != "xtls-rprx-vision" && flow != "xtls-rprx-vision-udp443")
        throw LinkError("the flow \"" + toUtf8(flow.substr(0, 32)) + "\" is not supported");
    vless.set_flow(flow);
    const std::string encryption = param(link.params, "encryption");
    // The stored encryption is never empty: a link that gives none gets "none".
    vless.set_encryption(encryption.empty() ? "none" : encryption);

    zuel::OutboundHandlerConfig config = nodeConfig(link.name, link.host, portNumber(link.port), vless);
    *config.mutable_transport() = linkTransport(link.params, "none");
    return config;
}

}  // namespace kaliro::devcore
