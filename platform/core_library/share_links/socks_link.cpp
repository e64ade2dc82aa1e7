/*
 * Builds a SOCKS node from the part of a link after its scheme, reading the user part either as
 * plain text or as Base64 of "user:password".
 */
#include "platform/core_library/share_links/link_text.h"
#include "platform/core_library/share_links/link_transport.h"
#include "platform/core_library/share_links/node_config.h"
#include "platform/core_library/share_links/protocol_links.h"

#include "zuel/proxy.pb.h"

namespace kaliro::devcore {

zuel::OutboundHandlerConfig decodeSocksLink(std::string_view rest)
{
    const ShareLink link = parseShareLink(rest);
    // user:password as written (percent-encoded), or Base64 of it; a lone user name
    // that happens to be Base64 stays a name.
    zuel::proxy::SocksClientConfig socks;
    // A visible colon rules Base64 out. "dXNlcjpwYXNz" has none and decodes to "user:pass", so it
    // is split into those two.
    std::optional<std::string> decoded =
        link.userInfo.find(':') == std::string::npos ? decodeBase64(link.userInfo) : std::nullopt;
    if (decoded && (!isUtf8(*decoded) || decoded->find(':') == std::string::npos))
        decoded.reset();
    const std::string& account = decoded ? *decoded : link.userInfo;
    const size_t colon = account.find(':');
    // The split is at the first colon, so a password may hold more of them; without a colon the
    // whole account is the name.
    const std::string name = account.substr(0, colon);
    const std::string password = colon == std::string::npos ? std::string() : account.substr(colon + 1);
    // Text out of Base64 is taken literally, since percent-decoding it would change a password
    // that contains "%41".
    socks.set_name(decoded ? name : percentDecoded(name));
    socks.set_password(decoded ? password : percentDecoded(password));
    zuel::OutboundHandlerConfig config = nodeConfig(link.name, link.host, portNumber(link.port), socks);
    *config.mutable_transport() = linkTransport({}, "none");
    return config;
}

}  // namespace kaliro::devcore
