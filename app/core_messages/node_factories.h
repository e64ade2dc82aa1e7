#pragma once

#include "zuel/handler.pb.h"
#include "zuel/tls.pb.h"
#include "zuel/transport.pb.h"
#include "zuel/transport/protocols/splithttp.pb.h"
#include "zuel/transport/security/reality.pb.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The pieces of a node, as the deployment presets and the node editor build them.
// Every value that is not given leaves its field unset; a port outside the uint32
// range throws std::out_of_range.
namespace kaliro::core_messages {

struct HandlerOptions {
    std::optional<zuel::OutboundHandlerConfig> outbound{};
    std::optional<zuel::ChainHandlerConfig> chain{};
};
// outbound is stored before chain, so when both are given the chain stays.
zuel::HandlerConfig makeHandlerConfig(HandlerOptions options);

struct OutboundHandlerOptions {
    std::optional<std::string> tag{};
    std::optional<zuel::TransportConfig> transport{};
    std::optional<bool> enableMux{};
    std::optional<std::string> address{};
    std::optional<std::int64_t> port{};
    std::vector<zuel::common::net::PortRange> ports{};
    std::optional<google::protobuf::Any> protocol{}; // packed with packAny()
};
zuel::OutboundHandlerConfig makeOutboundHandlerConfig(OutboundHandlerOptions options);

struct TransportOptions {
    std::optional<zuel::transport::protocols::splithttp::SplitHttpConfig> splithttp{};
    std::optional<zuel::tls::TlsConfig> tls{};
    std::optional<zuel::transport::security::reality::RealityConfig> reality{};
};
// tls is stored before reality, so when both are given reality stays.
zuel::TransportConfig makeTransportConfig(TransportOptions options);

struct SplitHttpOptions {
    std::string path{};
    std::optional<std::string> host{};
    std::optional<std::string> mode{};
    std::map<std::string, std::string> headers{};
    std::optional<zuel::transport::protocols::splithttp::RangeConfig> xPaddingBytes{};
    std::optional<bool> noGRPCHeader{};
    std::optional<zuel::transport::protocols::splithttp::RangeConfig> scMaxEachPostBytes{};
    std::optional<zuel::transport::protocols::splithttp::RangeConfig> scMinPostsIntervalMs{};
    std::optional<zuel::transport::protocols::splithttp::XmuxConfig> xmux{};
    std::optional<zuel::transport::protocols::splithttp::DownConfig> downloadSettings{};
};
zuel::transport::protocols::splithttp::SplitHttpConfig makeSplitHttpConfig(SplitHttpOptions options);

struct DownOptions {
    zuel::transport::protocols::splithttp::SplitHttpConfig xhttpConfig{};
    std::string address{};
    std::int64_t port = 0;
    std::optional<zuel::tls::TlsConfig> tls{};
    std::optional<zuel::transport::security::reality::RealityConfig> reality{};
};
// tls is stored before reality, so when both are given reality stays.
zuel::transport::protocols::splithttp::DownConfig makeDownConfig(DownOptions options);

struct TlsOptions {
    std::optional<std::string> serverName{};
    std::optional<bool> allowInsecure{};
    std::vector<std::string> pinnedPeerCertificateChainSha256{}; // 32 bytes each
};
zuel::tls::TlsConfig makeTlsConfig(TlsOptions options);

struct RealityOptions {
    std::optional<std::string> fingerprint{}; // the schema's `Fingerprint`
    std::optional<std::string> serverName{};
    std::optional<std::string> pbk{}; // public key as text
};
zuel::transport::security::reality::RealityConfig makeRealityConfig(RealityOptions options);

} // namespace kaliro::core_messages
