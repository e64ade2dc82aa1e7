/*
 * Builds the parts of the configuration through which traffic enters the core: local proxy
 * listeners, the TUN device and the WFP ports. The inbound mode in the preferences decides which
 * builder yields something; the others return nullopt or add no handler, and only the LAN share is
 * independent of the mode. RunningCorePorts::of reads back the ports that an earlier buildInbounds
 * wrote, finding them by the tags "socks" and "http", so those strings must stay the same in both
 * places. Ports taken from the preferences pass through checkedPort, which throws when one is out
 * of range.
 */
#include "app/core_control/config/inbound_sections.h"

#include "app/core_control/config/config_exception.h"
#include "app/base/localization.h"

#include "zuel/proxy.pb.h"

namespace kaliro::core_control {
namespace {

// buildTunSection converts the preference to the core's enum by number. If the two enums drift
// apart, these checks stop compilation instead of letting another setting be sent.
static_assert(static_cast<int>(Tun46Setting::FOUR_ONLY) == zuel::FOUR_ONLY);
static_assert(static_cast<int>(Tun46Setting::BOTH) == zuel::BOTH);
static_assert(static_cast<int>(Tun46Setting::DYNAMIC) == zuel::DYNAMIC);

zuel::ProxyInboundConfig localInbound(const char* tag, quint32 port, const google::protobuf::Message& protocol)
{
    zuel::ProxyInboundConfig inbound;
    inbound.set_tag(tag);
    inbound.set_address("127.0.0.1");
    inbound.set_port(port);
    inbound.mutable_protocol()->PackFrom(protocol);
    return inbound;
}

}  // namespace

// A port stays unset when the configuration has no inbound with that tag, for instance after a run
// in TUN mode; buildInbounds then asks for a free one.
RunningCorePorts RunningCorePorts::of(const zuel::ElvoConfig& running)
{
    RunningCorePorts ports;
    ports.grpcPort = running.grpc().port();
    for (const zuel::ProxyInboundConfig& inbound : running.inboundmanager().handlers()) {
        if (inbound.tag() == "socks")
            ports.socksPort = inbound.port();
        else if (inbound.tag() == "http")
            ports.httpPort = inbound.port();
    }
    return ports;
}

// Takes the port as qint64 so that the range is tested before narrowing: 65535 passes, while 65536
// or -1 throws instead of wrapping to another value.
quint32 checkedPort(qint64 port, const QString& setting)
{
    if (port < 1 || port > 65535)
        throw ConfigException(tr2(QStringLiteral("The setting %1 holds the port %2, which is not between 1 and 65535"),
                                  QStringLiteral("设置 %1 的端口 %2 不在 1 到 65535 之间"))
                                  .arg(setting)
                                  .arg(port));
    return static_cast<quint32>(port);
}

zuel::InboundManagerConfig buildInbounds(const PreferenceStore& prefs, ConfigEnvironment& environment,
                                         const std::optional<RunningCorePorts>& running)
{
    zuel::InboundManagerConfig inbounds;
    if (prefs.inboundMode() == InboundMode::systemProxy) {
        quint32 socksPort = 0;
        quint32 httpPort = 0;
        if (prefs.dynamicSystemProxyPorts()) {
            const auto freePort = [&environment] { return static_cast<quint32>(environment.freeLoopbackPort()); };
            // Each port is decided on its own. With a running SOCKS port of 20001 and no HTTP
            // port, 20001 is kept and only the HTTP port is newly picked.
            socksPort = running && running->socksPort ? *running->socksPort : freePort();
            httpPort = running && running->httpPort ? *running->httpPort : freePort();
        } else {
            // Fixed ports come from the preferences even during a rebuild; `running` has no say
            // here.
            socksPort = checkedPort(prefs.socksPort(), QStringLiteral("socksPort"));
            httpPort = checkedPort(prefs.httpPort(), QStringLiteral("httpPort"));
        }
        zuel::proxy::SocksServerConfig socks;
        socks.set_udpenabled(true);
        *inbounds.add_handlers() = localInbound("socks", socksPort, socks);
        *inbounds.add_handlers() = localInbound("http", httpPort, zuel::proxy::HttpServerConfig());
    }
    if (prefs.proxyShare()) {
        // One listener serves both SOCKS and HTTP, hence the repeated `protocols` field instead of
        // the single `protocol` that localInbound fills.
        zuel::ProxyInboundConfig* share = inbounds.add_handlers();
        share->set_tag("proxyShare");
        share->set_address(prefs.proxyShareListenAddress().toStdString());
        share->set_port(checkedPort(prefs.proxyShareListenPort(), QStringLiteral("proxyShareListenPort")));
        zuel::proxy::SocksServerConfig socks;
        socks.set_address(prefs.socksUdpAccociateAddress().toStdString());  // as stored, empty included
        socks.set_udpenabled(true);
        share->add_protocols()->PackFrom(socks);
        share->add_protocols()->PackFrom(zuel::proxy::HttpServerConfig());
    }
    return inbounds;
}

bool wantsTun(const PreferenceStore& prefs) { return prefs.inboundMode() == InboundMode::tun; }

std::optional<zuel::TunConfig> buildTunSection(const PreferenceStore& prefs, const QString& wintunDirectory)
{
    if (!wantsTun(prefs))
        return std::nullopt;
    zuel::TunConfig tun;
    tun.set_tag("tun");
    tun.set_mode(zuel::MODE_SYSTEM);
    tun.set_shouldbinddevice(true);
    tun.set_tun46setting(static_cast<zuel::Tun46Setting>(prefs.tun46Setting()));
    zuel::TunDeviceConfig* device = tun.mutable_device();
    device->set_cidr4("172.23.27.1/24");
    device->set_cidr6("fc20::1/120");
    device->set_name("zueltun");  // the DNS-leak guard finds the interface by this name
    device->set_mtu(1500);
    device->set_path(wintunDirectory.toStdString());
    device->add_dns4("172.23.27.2");
    device->add_dns6("fc20::2");
    device->add_routes4("0.0.0.0/0");
    device->add_routes6("::/0");
    return tun;
}

std::optional<zuel::WfpConfig> buildWfp(const PreferenceStore& prefs)
{
    if (prefs.inboundMode() != InboundMode::wfp)
        return std::nullopt;
    // Both ports are constants, so neither checkedPort nor the running core's ports play a part.
    zuel::WfpConfig wfp;
    wfp.set_tcpport(12345);
    wfp.set_udpport(54321);
    return wfp;
}

}  // namespace kaliro::core_control
