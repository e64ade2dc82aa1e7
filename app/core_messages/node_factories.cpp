/*
 * Assembles the messages that describe one node, from the inside out: TLS, reality and split HTTP
 * settings go into a TransportConfig, that goes into an OutboundHandlerConfig, and this into a
 * HandlerConfig. Each builder takes its options by value and moves strings and submessages out of
 * them. An absent optional means the setter is not called, which differs from passing an empty or
 * false value.
 */
#include "app/core_messages/node_factories.h"

#include "app/core_messages/field_range.h"

#include <utility>

namespace kaliro::core_messages {

zuel::HandlerConfig makeHandlerConfig(HandlerOptions options)
{
    zuel::HandlerConfig handler;
    // Both blocks write to the same oneof, and mutable_chain() clears an outbound stored just
    // before. Swapping them would change which one wins.
    if (options.outbound)
        *handler.mutable_outbound() = std::move(*options.outbound);
    if (options.chain)
        *handler.mutable_chain() = std::move(*options.chain);
    return handler;
}

zuel::OutboundHandlerConfig makeOutboundHandlerConfig(OutboundHandlerOptions options)
{
    zuel::OutboundHandlerConfig handler;
    // Presence is tested before range: no port skips the check, -1 throws, 0 is stored.
    if (options.port)
        handler.set_port(checkedUint32(*options.port, "OutboundHandlerConfig.port"));
    if (options.tag)
        handler.set_tag(std::move(*options.tag));
    if (options.transport)
        *handler.mutable_transport() = std::move(*options.transport);
    if (options.enableMux)
        handler.set_enablemux(*options.enableMux);
    if (options.address)
        handler.set_address(std::move(*options.address));
    // The ranges do not replace the single port above; both are stored if both are given.
    for (zuel::common::net::PortRange& range : options.ports)
        *handler.add_ports() = std::move(range);
    if (options.protocol)
        *handler.mutable_protocol() = std::move(*options.protocol);
    return handler;
}

zuel::TransportConfig makeTransportConfig(TransportOptions options)
{
    zuel::TransportConfig transport;
    if (options.splithttp)
        *transport.mutable_splithttp() = std::move(*options.splithttp);
    if (options.tls)
        *transport.mutable_tls() = std::move(*options.tls);
    if (options.reality)
        *transport.mutable_reality() = std::move(*options.reality);
    return transport;
}

zuel::transport::protocols::splithttp::SplitHttpConfig makeSplitHttpConfig(SplitHttpOptions options)
{
    zuel::transport::protocols::splithttp::SplitHttpConfig config;
    config.set_path(std::move(options.path));
    if (options.host)
        config.set_host(std::move(*options.host));
    if (options.mode)
        config.set_mode(std::move(*options.mode));
    // The keys of a std::map are const, so name is copied while value can be moved. Keys are
    // unique already, so no assignment here overwrites an earlier header.
    for (auto& [name, value] : options.headers)
        (*config.mutable_headers())[name] = std::move(value);
    if (options.xPaddingBytes)
        *config.mutable_xpaddingbytes() = std::move(*options.xPaddingBytes);
    if (options.noGRPCHeader)
        config.set_nogrpcheader(*options.noGRPCHeader);
    if (options.scMaxEachPostBytes)
        *config.mutable_scmaxeachpostbytes() = std::move(*options.scMaxEachPostBytes);
    if (options.scMinPostsIntervalMs)
        *config.mutable_scminpostsintervalms() = std::move(*options.scMinPostsIntervalMs);
    if (options.xmux)
        *config.mutable_xmux() = std::move(*options.xmux);
    // A DownConfig holds a SplitHttpConfig of its own, so the nested settings have to be complete
    // before they are passed in here.
    if (options.downloadSettings)
        *config.mutable_downloadsettings() = std::move(*options.downloadSettings);
    return config;
}

zuel::transport::protocols::splithttp::DownConfig makeDownConfig(DownOptions options)
{
    zuel::transport::protocols::splithttp::DownConfig config;
    // The port is a plain number here, not an optional: left out, it goes through the same check
    // and is stored as 0.
    config.set_port(checkedUint32(options.port, "DownConfig.port"));
    *config.mutable_xhttpconfig() = std::move(options.xhttpConfig);
    config.set_address(std::move(options.address));
    if (options.tls)
        *config.mutable_tls() = std::move(*options.tls);
    if (options.reality)
        *config.mutable_reality() = std::move(*options.reality);
    return config;
}

zuel::tls::TlsConfig makeTlsConfig(TlsOptions options)
{
    zuel::tls::TlsConfig config;
    if (options.serverName)
        config.set_servername(std::move(*options.serverName));
    // The condition tests presence and the dereference reads the value, so an explicit false is
    // passed on too.
    if (options.allowInsecure)
        config.set_allowinsecure(*options.allowInsecure);
    for (std::string& hash : options.pinnedPeerCertificateChainSha256)
        config.add_pinnedpeercertificatechainsha256(std::move(hash));
    return config;
}

zuel::transport::security::reality::RealityConfig makeRealityConfig(RealityOptions options)
{
    zuel::transport::security::reality::RealityConfig config;
    if (options.fingerprint)
        config.set_fingerprint(std::move(*options.fingerprint));
    if (options.serverName)
        config.set_servername(std::move(*options.serverName));
    if (options.pbk)
        config.set_pbk(std::move(*options.pbk));
    return config;
}

} // namespace kaliro::core_messages
