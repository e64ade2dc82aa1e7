#pragma once

#include "zuel/config.pb.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Sections of the core configuration that are always built with the same fixed
// values. A value that is not given leaves its field unset; a number outside its
// field's range throws std::out_of_range and nothing is returned.
namespace kaliro::core_messages {

inline constexpr std::uint32_t kWfpTcpPort = 12345;
inline constexpr std::uint32_t kWfpUdpPort = 54321;

// HTTP and SOCKS on 127.0.0.1; the HTTPS pair stays unset.
zuel::SysProxyConfig makeSysProxyConfig(std::int64_t httpProxyPort, std::int64_t socksProxyPort);

// The control endpoint on 127.0.0.1.
zuel::GrpcConfig makeGrpcConfig(std::int64_t port, std::optional<std::string> clientCert = std::nullopt);

struct LoggerOptions {
    zuel::LogLevel logLevel = zuel::DEBUG;
    bool userLog = false;
    bool logAppId = false;
    bool redact = false;
    std::optional<std::string> filePath{};
};
// Console writer and caller locations on; colour and file directory unset.
zuel::LoggerConfig makeLoggerConfig(const LoggerOptions& options);

// Session statistics on; every timeout, other switch and buffer size unset.
zuel::PolicyConfig makePolicyConfig();

zuel::WfpConfig makeWfpConfig();

// Tag "tun", the system stack, bound to its device.
zuel::TunConfig makeTunConfig(zuel::TunDeviceConfig device, zuel::Tun46Setting tun46Setting);

struct TunDeviceOptions {
    std::string path{};
    std::vector<std::string> dns4{};
    std::vector<std::string> dns6{};
    std::vector<std::string> routes4{};
    std::vector<std::string> routes6{};
    std::vector<std::string> blackListApps{};
};
// Device "zueltun" at 172.23.27.1/24 and fc20::1/120 with MTU 1500; fd and
// whiteListApps stay unset.
zuel::TunDeviceConfig makeTunDeviceConfig(const TunDeviceOptions& options);

struct ElvoConfigParts {
    zuel::InboundManagerConfig inboundManager{};
    zuel::DnsConfig dns{};
    zuel::PolicyConfig policy{};
    zuel::SelectorsConfig selectors{};
    zuel::LoggerConfig log{};
    zuel::DispatcherConfig dispatcher{};
    zuel::GrpcConfig grpc{};
    std::string dbPath{};
    zuel::SubscriptionConfig subscription{};
    bool hysteria2RejectQuic = false;
    zuel::OutboundConfig outbound{};
    bool useRealLatency = false;
    std::optional<zuel::RouterConfig> router{};
    std::optional<zuel::GeoConfig> geo{};
    std::optional<zuel::TunConfig> tun{};
    std::optional<zuel::WfpConfig> wfp{};
};
// The default network interface is watched; sysProxy, serviceSecret, servicePort,
// redirectStdErr and rejectIpv6 stay unset. The sections given always are
// present even when empty.
zuel::ElvoConfig makeElvoConfig(ElvoConfigParts parts);

} // namespace kaliro::core_messages
