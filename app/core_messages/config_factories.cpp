/*
 * Fills the protobuf sections of the core's configuration with fixed values plus what the caller
 * supplies. The section builders do not depend on each other; their results can be gathered in an
 * ElvoConfigParts, which makeElvoConfig moves into one message. Ports are range-checked while
 * their section is built, so a bad one throws before that section can be assembled into the whole.
 */
#include "app/core_messages/config_factories.h"

#include "app/core_messages/field_range.h"

#include <utility>

namespace kaliro::core_messages {
namespace {
constexpr const char* kLoopback = "127.0.0.1";

// Copies the strings to the end of the field, keeping their order and any duplicates. An empty
// vector adds nothing, so callers need no check for lists.
void appendAll(google::protobuf::RepeatedPtrField<std::string>* field, const std::vector<std::string>& values)
{
    for (const std::string& value : values)
        field->Add(std::string(value));
}
} // namespace

zuel::SysProxyConfig makeSysProxyConfig(std::int64_t httpProxyPort, std::int64_t socksProxyPort)
{
    zuel::SysProxyConfig config;
    config.set_httpproxyaddress(kLoopback);
    // The limits are those of the uint32 type: 0 and 4294967295 pass, -1 throws. The half-built
    // config is a local and goes away with the exception.
    config.set_httpproxyport(checkedUint32(httpProxyPort, "SysProxyConfig.httpProxyPort"));
    config.set_socksproxyaddress(kLoopback);
    config.set_socksproxyport(checkedUint32(socksProxyPort, "SysProxyConfig.socksProxyPort"));
    return config;
}

zuel::GrpcConfig makeGrpcConfig(std::int64_t port, std::optional<std::string> clientCert)
{
    zuel::GrpcConfig config;
    config.set_address(kLoopback);
    config.set_port(checkedUint32(port, "GrpcConfig.port"));
    // Tests whether a value was given, not whether it is empty: an optional holding an empty
    // string still reaches the setter.
    if (clientCert)
        config.set_clientcert(std::move(*clientCert));
    return config;
}

zuel::LoggerConfig makeLoggerConfig(const LoggerOptions& options)
{
    zuel::LoggerConfig config;
    config.set_loglevel(options.logLevel);
    if (options.filePath)
        config.set_filepath(*options.filePath);
    config.set_consolewriter(true);
    config.set_showcaller(true);
    config.set_userlog(options.userLog);
    config.set_logappid(options.logAppId);
    config.set_redact(options.redact);
    return config;
}

zuel::PolicyConfig makePolicyConfig()
{
    zuel::PolicyConfig config;
    config.set_sessionstats(true);
    return config;
}

zuel::WfpConfig makeWfpConfig()
{
    zuel::WfpConfig config;
    config.set_tcpport(kWfpTcpPort);
    config.set_udpport(kWfpUdpPort);
    return config;
}

// The device is taken by value and moved in, so passing the result of makeTunDeviceConfig directly
// does not copy its lists.
zuel::TunConfig makeTunConfig(zuel::TunDeviceConfig device, zuel::Tun46Setting tun46Setting)
{
    zuel::TunConfig config;
    config.set_tag("tun");
    config.set_mode(zuel::MODE_SYSTEM);
    config.set_shouldbinddevice(true);
    *config.mutable_device() = std::move(device);
    config.set_tun46setting(tun46Setting);
    return config;
}

zuel::TunDeviceConfig makeTunDeviceConfig(const TunDeviceOptions& options)
{
    zuel::TunDeviceConfig config;
    config.set_cidr4("172.23.27.1/24");
    config.set_cidr6("fc20::1/120");
    config.set_name("zueltun");
    config.set_mtu(1500);
    config.set_path(options.path);
    appendAll(config.mutable_dns4(), options.dns4);
    appendAll(config.mutable_dns6(), options.dns6);
    appendAll(config.mutable_routes4(), options.routes4);
    appendAll(config.mutable_routes6(), options.routes6);
    appendAll(config.mutable_blacklistapps(), options.blackListApps);
    return config;
}

zuel::ElvoConfig makeElvoConfig(ElvoConfigParts parts)
{
    zuel::ElvoConfig config;
    *config.mutable_inboundmanager() = std::move(parts.inboundManager);
    *config.mutable_dns() = std::move(parts.dns);
    *config.mutable_policy() = std::move(parts.policy);
    *config.mutable_selectors() = std::move(parts.selectors);
    // Calling mutable_router() is enough to make the section present, even if nothing is written
    // to it. The optional is therefore tested first, and likewise for geo, tun and wfp; the other
    // sections are assigned unconditionally.
    if (parts.router)
        *config.mutable_router() = std::move(*parts.router);
    *config.mutable_log() = std::move(parts.log);
    *config.mutable_dispatcher() = std::move(parts.dispatcher);
    if (parts.geo)
        *config.mutable_geo() = std::move(*parts.geo);
    *config.mutable_grpc() = std::move(parts.grpc);
    if (parts.tun)
        *config.mutable_tun() = std::move(*parts.tun);
    config.set_dbpath(std::move(parts.dbPath));
    config.set_defaultnicmonitor(true);
    *config.mutable_subscription() = std::move(parts.subscription);
    config.set_hysteria2rejectquic(parts.hysteria2RejectQuic);
    *config.mutable_outbound() = std::move(parts.outbound);
    if (parts.wfp)
        *config.mutable_wfp() = std::move(*parts.wfp);
    config.set_usereallatency(parts.useRealLatency);
    return config;
}

} // namespace kaliro::core_messages
