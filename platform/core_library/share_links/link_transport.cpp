/*
 * Maps link parameters to the core's transport and TLS messages. linkTransport first lets
 * setProtocol fill in the transport from "type", then adds the security layer, using linkTls for
 * plain TLS; linkTls also serves protocols that carry TLS in their own settings. Parameters that
 * do not belong to the chosen type or security are mostly ignored, while an unknown choice throws
 * LinkError, so no half-understood node is returned.
 */
#include "platform/core_library/share_links/link_transport.h"

#include "platform/core_library/share_links/link_error.h"
#include "platform/core_library/share_links/link_text.h"
#include "platform/core_library/share_links/xhttp_extra.h"

#include <algorithm>

namespace kaliro::devcore {

namespace {

void setProtocol(zuel::TransportConfig& transport, const LinkParams& params)
{
    // The type is matched in any case; host and path are read up front because several branches
    // share them.
    const std::string type = lowerCase(param(params, "type"));
    const std::string host = param(params, "host");
    const std::string path = param(params, "path");
    if (type.empty() || type == "tcp" || type == "raw") {
        // The HTTP header disguise has no message the core reads here: plain TCP could
        // not reach such a server, so the link fails.
        const std::string header = lowerCase(param(params, "headerType"));
        // At most 32 bytes of the value reach the message. The cut can split a character, and
        // toUtf8 replaces what is left of it.
        if (!header.empty() && header != "none")
            throw LinkError("the TCP header \"" + toUtf8(header.substr(0, 32)) + "\" is not supported");
        // Calling the mutable accessor is what selects TCP: the message becomes present although
        // no field in it is set.
        transport.mutable_tcp();
    } else if (type == "kcp" || type == "mkcp") {
        transport.mutable_kcp()->set_seed(param(params, "seed"));
    } else if (type == "ws" || type == "websocket") {
        transport.mutable_websocket()->set_host(host);
        transport.mutable_websocket()->set_path(path);
    } else if (type == "grpc") {
        transport.mutable_grpc()->set_servicename(param(params, "serviceName"));
    } else if (type == "httpupgrade") {
        transport.mutable_httpupgrade()->mutable_config()->set_host(host);
        transport.mutable_httpupgrade()->mutable_config()->set_path(path);
    } else if (type == "splithttp" || type == "xhttp") {
        auto* split = transport.mutable_splithttp();
        split->set_host(host);
        split->set_path(path);
        // The editor's modes; anything else reads as "auto" there, so it is left out.
        const std::string mode = param(params, "mode");
        // Unlike the type, the mode is compared exactly, so "Auto" is left out too.
        if (mode == "auto" || mode == "packet-up" || mode == "stream-one" || mode == "stream-up")
            split->set_mode(mode);
        const std::string extra = param(params, "extra");
        // Runs last, on a message that already holds the host, path and mode.
        if (!extra.empty())
            applyXhttpExtra(extra, *split);
    } else if (type == "http" || type == "h2") {
        auto* http = transport.mutable_http();
        for (size_t start = 0; start < host.size();) {
            // find gives npos after the last comma; clamping it to the size makes the rest of the
            // text the last item and ends the loop. Empty items are skipped, so "a,,b" adds a and
            // b.
            const size_t comma = std::min(host.find(',', start), host.size());
            if (comma > start)
                http->add_host(host.substr(start, comma - start));
            start = comma + 1;
        }
        http->set_path(path);
    } else {
        throw LinkError("the transport \"" + toUtf8(type.substr(0, 32)) + "\" is not supported");
    }
}

}  // namespace

zuel::tls::TlsConfig linkTls(const LinkParams& params, bool withAlpn)
{
    zuel::tls::TlsConfig tls;
    tls.set_servername(param(params, "sni"));
    tls.set_imitate(param(params, "fp"));
    tls.set_allowinsecure(isSwitchOn(param(params, "allowInsecure")));
    // Without withAlpn the list is empty and the loop adds nothing, even if the link has an alpn
    // value.
    const std::string alpn = withAlpn ? param(params, "alpn") : std::string();
    for (size_t start = 0; start < alpn.size();) {
        // For "h2,http/1.1" the first comma is at 2 and the next start is 3; the second search is
        // clamped to 11, and start becomes 12, past the end.
        const size_t comma = std::min(alpn.find(',', start), alpn.size());
        if (comma > start)
            tls.add_nextprotocol(alpn.substr(start, comma - start));
        start = comma + 1;
    }
    return tls;
}

zuel::TransportConfig linkTransport(const LinkParams& params, const std::string& defaultSecurity)
{
    zuel::TransportConfig transport;
    setProtocol(transport, params);
    const std::string given = lowerCase(param(params, "security"));
    // The default applies only when the parameter is absent or empty; an explicit "none" overrides
    // a default of "tls".
    const std::string security = given.empty() ? defaultSecurity : given;
    if (security == "tls") {
        *transport.mutable_tls() = linkTls(params, true);
    } else if (security == "reality") {
        // The key is checked before the REALITY message is created; the other fields may stay
        // empty.
        const std::string publicKey = param(params, "pbk");
        if (publicKey.empty())
            throw LinkError("REALITY needs a public key (pbk)");
        auto* reality = transport.mutable_reality();
        reality->set_servername(param(params, "sni"));
        reality->set_fingerprint(param(params, "fp"));
        reality->set_pbk(publicKey);
        reality->set_sid(param(params, "sid"));
        reality->set_spiderx(param(params, "spx"));
    } else if (security != "none") {
        // "none" matches no branch above and leaves the transport without a security message.
        throw LinkError("the security \"" + toUtf8(security.substr(0, 32)) + "\" is not supported");
    }
    return transport;
}

}  // namespace kaliro::devcore
