/*
 * Turns a Hysteria2 link into a node. parseShareLink splits the link, linkTls reads its TLS
 * values, and editorQuic adds fixed QUIC values that no link parameter changes. The finished
 * settings go to nodeConfig, which packs them with the name, address and port. A LinkError from a
 * helper passes straight to the caller.
 */
#include "platform/core_library/share_links/link_error.h"
#include "platform/core_library/share_links/link_text.h"
#include "platform/core_library/share_links/link_transport.h"
#include "platform/core_library/share_links/node_config.h"
#include "platform/core_library/share_links/protocol_links.h"

#include "zuel/proxy.pb.h"

namespace kaliro::devcore {

namespace {

// What the node editor gives a new Hysteria2 node besides its fields.
constexpr uint64_t kStreamWindow = 8388608;
constexpr uint64_t kConnectionWindow = 20971520;
constexpr uint32_t kDefaultPort = 443;

zuel::proxy::QuicConfig editorQuic()
{
    zuel::proxy::QuicConfig quic;
    quic.set_maxidletimeout(30);
    quic.set_keepaliveperiod(10);
    // Initial and maximum windows are equal, so each window starts at its full size.
    quic.set_initialstreamreceivewindowbytes(kStreamWindow);
    quic.set_maxstreamreceivewindowbytes(kStreamWindow);
    quic.set_initialconnectionreceivewindowbytes(kConnectionWindow);
    quic.set_maxconnectionreceivewindowbytes(kConnectionWindow);
    return quic;
}

}  // namespace

zuel::OutboundHandlerConfig decodeHysteria2Link(std::string_view rest)
{
    const ShareLink link = parseShareLink(rest);
    zuel::proxy::Hysteria2ClientConfig hysteria2;
    // parseShareLink leaves the user info escaped, so it is decoded here; it is taken whole, a
    // colon included.
    hysteria2.set_auth(percentDecoded(link.userInfo));
    *hysteria2.mutable_tlsconfig() = linkTls(link.params, false);
    // Hysteria2's own links name the switch "insecure".
    if (isSwitchOn(param(link.params, "insecure")))
        hysteria2.mutable_tlsconfig()->set_allowinsecure(true);
    *hysteria2.mutable_quic() = editorQuic();
    hysteria2.set_fastopen(true);
    // Marks the submessage as present while its fields keep their defaults.
    hysteria2.mutable_bandwidth();
    const std::string obfs = lowerCase(param(link.params, "obfs"));
    if (obfs == "salamander")
        hysteria2.mutable_obfs()->mutable_salamander()->set_password(param(link.params, "obfs-password"));
    else if (obfs.empty() || obfs == "none")
        hysteria2.mutable_obfs();
    else
        throw LinkError("the obfuscation \"" + toUtf8(obfs.substr(0, 32)) + "\" is not supported");
    // Hysteria2 has no transport of its own to choose.
    return nodeConfig(link.name, link.host, link.port.empty() ? kDefaultPort : portNumber(link.port), hysteria2);
}

}  // namespace kaliro::devcore
