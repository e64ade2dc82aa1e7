#pragma once

#include "platform/core_library/share_links/share_link.h"

#include "zuel/tls.pb.h"
#include "zuel/transport.pb.h"

namespace kaliro::devcore {

// The transport and its security as the common link parameters give them:
// type (tcp or raw, kcp, ws, grpc, httpupgrade, splithttp or xhttp, http or h2), host,
// path, serviceName, mode, seed, headerType (TCP's), extra (XHTTP's JSON settings);
// security (tls, reality, none; `defaultSecurity` when absent), sni, alpn, fp,
// allowInsecure, pbk, sid, spx. The messages are those the node editor writes for the
// same choices. Throws LinkError for a transport, header or security the editor has no
// form for, for REALITY without a public key and for an `extra` that does not parse.
zuel::TransportConfig linkTransport(const LinkParams& params, const std::string& defaultSecurity);

// TLS from sni, fp and allowInsecure, and from alpn (comma-separated) when `withAlpn`.
zuel::tls::TlsConfig linkTls(const LinkParams& params, bool withAlpn);

}  // namespace kaliro::devcore
