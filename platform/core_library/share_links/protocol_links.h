#pragma once

#include "zuel/handler.pb.h"

#include <string_view>

namespace kaliro::devcore {

// One decoder per protocol; each takes the link after its "scheme://" and throws
// LinkError when the link is not a node it can make.

// uuid@host:port?encryption&flow&<transport>#name
zuel::OutboundHandlerConfig decodeVlessLink(std::string_view rest);
// Base64 of the JSON object (v, ps, add, port, id, aid, scy, net, type, host, path,
// tls, sni, alpn, fp).
zuel::OutboundHandlerConfig decodeVmessLink(std::string_view rest);
// password@host:port?<transport>#name, TLS unless security says otherwise.
zuel::OutboundHandlerConfig decodeTrojanLink(std::string_view rest);
// method:password (plain, or Base64) @host:port#name, or Base64 of
// method:password@host:port followed by #name.
zuel::OutboundHandlerConfig decodeShadowsocksLink(std::string_view rest);
// [user:password (plain, or Base64) @]host:port#name
zuel::OutboundHandlerConfig decodeSocksLink(std::string_view rest);
// auth@host[:port]/?sni&fp&obfs=salamander&obfs-password#name (port 443 when absent)
zuel::OutboundHandlerConfig decodeHysteria2Link(std::string_view rest);

}  // namespace kaliro::devcore
