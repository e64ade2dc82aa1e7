/*
 * Checks the message factories by building messages and comparing them with contents written in
 * protobuf text format. factoryCases supplies a table of deferred builders; the first test runs
 * them one by one, parses the expected text into an empty message of the same type and asks
 * messagesEqual whether the two agree. A second test hands the factories numbers that do not fit
 * and expects std::out_of_range. A third checks that storing a 64-bit window size clears the older
 * 32-bit value beside it. The tests share no state, so their order does not matter.
 */
#include "app/core_messages/any_packing.h"
#include "app/core_messages/api_factories.h"
#include "app/core_messages/clientgrpc_factories.h"
#include "app/core_messages/config_factories.h"
#include "app/core_messages/dns_factories.h"
#include "app/core_messages/message_identity.h"
#include "app/core_messages/node_factories.h"
#include "app/core_messages/proxy_factories.h"
#include "app/core_messages/selector_factories.h"
#include "wire_bytes.h"

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kaliro::core_messages {
namespace {

using testing::boxed;

// One row of the table. The name only labels a failure, while build and expected describe the same
// message in two ways, so a changed factory default has to be changed in expected as well.
struct FactoryCase {
    const char* name;
    // Returns the message through its base class, which lets rows with different message types sit
    // in one vector. The factory runs when the test calls this, not when the table is made.
    std::function<std::unique_ptr<google::protobuf::Message>()> build;
    // Every field the factory must set, in text format; anything else set fails.
    const char* expected;
};

// A value in an expected text that the builder does not pass in is one the factory adds itself. A
// value that equals the field's default, such as false, is left out of the text.
std::vector<FactoryCase> factoryCases()
{
    using namespace zuel::transport::protocols::splithttp;
    return {
        {"ApiServerConfig",
         [] {
             // All four arguments come back unchanged, and tunName is the fixed value the factory
             // adds.
             return boxed(makeApiServerConfig(
                 {.listenAddr = "127.0.0.1:4000", .geoipPath = "/s/geoip.dat", .logLevel = 3, .dbPath = "/s/db"}));
         },
         R"(listenAddr: "127.0.0.1:4000" geoipPath: "/s/geoip.dat" tunName: "zueltun" logLevel: 3 dbPath: "/s/db")"},
        {"SysProxyConfig", [] { return boxed(makeSysProxyConfig(7890, 7891)); },
         R"(httpProxyAddress: "127.0.0.1" httpProxyPort: 7890 socksProxyAddress: "127.0.0.1" socksProxyPort: 7891)"},
        {"GrpcConfig without certificate", [] { return boxed(makeGrpcConfig(5001)); },
         R"(address: "127.0.0.1" port: 5001)"},
        {"GrpcConfig with certificate", [] { return boxed(makeGrpcConfig(5001, "PEM")); },
         R"(address: "127.0.0.1" port: 5001 clientCert: "PEM")"},
        {"LoggerConfig", [] { return boxed(makeLoggerConfig({.logLevel = zuel::ERROR, .userLog = true})); },
         R"(logLevel: ERROR consoleWriter: true showCaller: true userLog: true)"},
        {"LoggerConfig with file",
         [] { return boxed(makeLoggerConfig({.logLevel = zuel::INFO, .redact = true, .filePath = "/l/core.log"})); },
         R"(logLevel: INFO filePath: "/l/core.log" consoleWriter: true showCaller: true redact: true)"},
        {"PolicyConfig", [] { return boxed(makePolicyConfig()); }, "sessionStats: true"},
        {"WfpConfig", [] { return boxed(makeWfpConfig()); }, "tcpPort: 12345 udpPort: 54321"},
        {"TunConfig", [] { return boxed(makeTunConfig(zuel::TunDeviceConfig(), zuel::BOTH)); },
         R"(tag: "tun" mode: MODE_SYSTEM shouldBindDevice: true device {} tun46Setting: BOTH)"},
        {"TunDeviceConfig with empty lists", [] { return boxed(makeTunDeviceConfig({.path = "/w"})); },
         R"(cidr4: "172.23.27.1/24" cidr6: "fc20::1/120" name: "zueltun" mtu: 1500 path: "/w")"},
        {"TunDeviceConfig lists keep their order",
         [] {
             return boxed(makeTunDeviceConfig({.path = "/w",
                                               .dns4 = {"172.23.27.2", "1.1.1.1"},
                                               .dns6 = {"fc20::2"},
                                               .routes4 = {"0.0.0.0/1", "128.0.0.0/1"},
                                               .routes6 = {"::/1"},
                                               .blackListApps = {"a.exe"}}));
         },
         R"(cidr4: "172.23.27.1/24" cidr6: "fc20::1/120" name: "zueltun" mtu: 1500 path: "/w"
            dns4: "172.23.27.2" dns4: "1.1.1.1" dns6: "fc20::2" routes4: "0.0.0.0/1" routes4: "128.0.0.0/1"
            routes6: "::/1" blackListApps: "a.exe")"},
        {"ElvoConfig without optional sections", [] { return boxed(makeElvoConfig({.dbPath = "/s/db"})); },
         R"(inboundManager {} dns {} policy {} selectors {} log {} dispatcher {} grpc {} dbPath: "/s/db"
            defaultNicMonitor: true subscription {} outbound {})"},
        {"ElvoConfig with every optional section",
         [] {
             // An empty section such as "router {}" still counts as set, which differs from
             // leaving it out. Here router, geo, tun and wfp appear because they were passed in;
             // sections such as dns, log and outbound are expected in the previous case too, where
             // the caller gives only dbPath. No dbPath is passed here, so none is expected.
             return boxed(makeElvoConfig({.hysteria2RejectQuic = true,
                                          .useRealLatency = true,
                                          .router = zuel::RouterConfig(),
                                          .geo = zuel::GeoConfig(),
                                          .tun = zuel::TunConfig(),
                                          .wfp = makeWfpConfig()}));
         },
         R"(inboundManager {} dns {} policy {} selectors {} router {} log {} dispatcher {} geo {} grpc {} tun {}
            defaultNicMonitor: true subscription {} hysteria2RejectQuic: true outbound {}
            wfp { tcpPort: 12345 udpPort: 54321 } useRealLatency: true)"},
        {"SocksServerConfig", [] { return boxed(makeSocksServerConfig()); }, "udpEnabled: true"},
        {"SocksServerConfig with address", [] { return boxed(makeSocksServerConfig("192.168.1.5")); },
         R"(address: "192.168.1.5" udpEnabled: true)"},
        {"PlainDnsServer", [] { return boxed(makePlainDnsServer({"1.1.1.1:53", "8.8.8.8:53"})); },
         R"(addresses: "1.1.1.1:53" addresses: "8.8.8.8:53")"},
        {"PlainDnsServer with default DNS",
         [] { return boxed(makePlainDnsServer({"223.5.5.5:53"}, DefaultDns::preferred)); },
         R"(addresses: "223.5.5.5:53" useDefaultDns: true)"},
        {"FakeDnsServer.PoolConfig without size", [] { return boxed(makeFakeDnsPoolConfig("198.18.0.0/15")); },
         R"(cidr: "198.18.0.0/15")"},
        {"FakeDnsServer.PoolConfig with size",
         [] { return boxed(makeFakeDnsPoolConfig("fc00::/18", PoolSize::standard)); },
         R"(cidr: "fc00::/18" lruSize: 65535)"},
        {"SelectorConfig.Filter selected", [] { return boxed(makeSelectorFilter({.selected = true})); },
         "selected: true"},
        {"SelectorConfig.Filter lists",
         [] {
             // 4294967295 is the largest value an unsigned 32-bit field holds, one below the
             // number that the range test expects to be refused. The ids 3 and 1 must stay in that
             // order and not be sorted.
             return boxed(makeSelectorFilter(
                 {.groupTags = {"g1"}, .subIds = {3, 1}, .handlerIds = {4294967295LL}, .all = true}));
         },
         R"(groupTags: "g1" subIds: 3 subIds: 1 handlerIds: 4294967295 all: true)"},
        {"VlessClientConfig without values", [] { return boxed(makeVlessClientConfig()); },
         R"(encryption: "none")"},
        {"VlessClientConfig",
         [] { return boxed(makeVlessClientConfig({.id = "uuid", .flow = "xtls-rprx-vision"})); },
         R"(id: "uuid" flow: "xtls-rprx-vision" encryption: "none")"},
        {"Hysteria2 QuicConfig",
         [] {
             // 5368709120 is 5 * 2^30 and exceeds 4294967295, so this case passes only if the size
             // stays 64 bits wide all the way. The timeout of 30 and the keep-alive of 10 are
             // added by the factory.
             return boxed(makeHysteria2QuicConfig({.initialStreamReceiveWindowBytes = 8388608,
                                                   .maxStreamReceiveWindowBytes = 8388608,
                                                   .initialConnectionReceiveWindowBytes = 20971520,
                                                   .maxConnectionReceiveWindowBytes = 5368709120ULL}));
         },
         R"(maxIdleTimeout: 30 keepAlivePeriod: 10 initialStreamReceiveWindowBytes: 8388608
            maxStreamReceiveWindowBytes: 8388608 initialConnectionReceiveWindowBytes: 20971520
            maxConnectionReceiveWindowBytes: 5368709120)"},
        {"UploadLogRequest",
         [] {
             // The host alone is passed in; the factory builds the whole url around it, with
             // scheme and path. The other four values are expected unchanged.
             return boxed(makeUploadLogRequest(
                 {.body = "{}", .version = "1.0.0", .secret = "ab", .ca = "PEM", .backendHost = "logs.example"}));
         },
         R"(body: "{}" version: "1.0.0" secret: "ab" ca: "PEM" url: "https://logs.example/api/upload-logs")"},
        {"MonitorServerRequest",
         [] {
             // Only the SSH settings are supplied, so the expected interval of 5 comes from the
             // factory.
             zuel::api::ServerSshConfig ssh;
             ssh.set_address("203.0.113.7");
             return boxed(makeMonitorServerRequest(ssh));
         },
         R"(sshConfig { address: "203.0.113.7" } interval: 5)"},
        {"RemoveInboundRequest", [] { return boxed(makeRemoveInboundRequest()); }, R"(tag: "proxyShare")"},
        {"ToggleUserLogRequest", [] { return boxed(makeToggleUserLogRequest(false)); }, ""},
        {"ToggleUserLogRequest switching the log on", [] { return boxed(makeToggleUserLogRequest(true)); }, "enable: true"},
        {"HandlerConfig with both members keeps the chain",
         [] {
             // Both members are handed over, but the expected text names chain alone, so an
             // outbound left in the result would fail the comparison.
             zuel::ChainHandlerConfig chain;
             chain.set_tag("3-4");
             return boxed(makeHandlerConfig({.outbound = zuel::OutboundHandlerConfig(), .chain = chain}));
         },
         R"(chain { tag: "3-4" })"},
        {"OutboundHandlerConfig",
         [] {
             // A single port is written as a range whose two ends are equal, here 443 to 443.
             zuel::common::net::PortRange range;
             range.set_from(443);
             range.set_to(443);
             // FreedomConfig has no content to serialize, so the packed Any carries its type URL
             // and no value. The expected text spells type_url as an ordinary field, so parsing it
             // does not need to look up the packed type.
             return boxed(makeOutboundHandlerConfig({.tag = "direct",
                                                     .address = "example.com",
                                                     .port = 443,
                                                     .ports = {range},
                                                     .protocol = packAny(zuel::proxy::FreedomConfig())}));
         },
         R"(tag: "direct" address: "example.com" port: 443 ports { from: 443 to: 443 }
            protocol { type_url: "type.googleapis.com/zuel.proxy.FreedomConfig" })"},
        {"TransportConfig with tls and reality keeps reality",
         [] {
             // The caller may fill in both security members. Only reality may remain, with its own
             // server name b.example and nothing taken over from the tls settings.
             return boxed(makeTransportConfig({.splithttp = makeSplitHttpConfig({.path = "/x"}),
                                               .tls = makeTlsConfig({.serverName = "a.example"}),
                                               .reality = makeRealityConfig({.serverName = "b.example"})}));
         },
         R"(splithttp { path: "/x" } reality { serverName: "b.example" })"},
        {"SplitHttpConfig",
         [] {
             // The padding range is built beforehand because it is passed as a complete message.
             // In the expected text a map entry such as the header is written as a block with key
             // and value.
             RangeConfig padding;
             padding.set_from(100);
             padding.set_to(1000);
             return boxed(makeSplitHttpConfig({.path = "/p",
                                               .host = "cdn.example",
                                               .mode = "stream-up",
                                               .headers = {{"User-Agent", "k"}},
                                               .xPaddingBytes = padding,
                                               .noGRPCHeader = true}));
         },
         R"(host: "cdn.example" path: "/p" mode: "stream-up" headers { key: "User-Agent" value: "k" }
            xPaddingBytes { from: 100 to: 1000 } noGRPCHeader: true)"},
        {"DownConfig with tls and reality keeps reality",
         [] {
             // The tls settings are empty yet still passed as a message, and reality must replace
             // them here just as it does in TransportConfig.
             return boxed(makeDownConfig({.xhttpConfig = makeSplitHttpConfig({.path = "/d"}),
                                          .address = "down.example",
                                          .port = 8443,
                                          .tls = makeTlsConfig({}),
                                          .reality = makeRealityConfig({.pbk = "key"})}));
         },
         R"(xhttpConfig { path: "/d" } address: "down.example" port: 8443 reality { pbk: "key" })"},
        {"TlsConfig",
         [] {
             return boxed(makeTlsConfig(
                 {.serverName = "a.example", .allowInsecure = true, .pinnedPeerCertificateChainSha256 = {"h1", "h2"}}));
         },
         R"(serverName: "a.example" allowInsecure: true pinnedPeerCertificateChainSha256: "h1"
            pinnedPeerCertificateChainSha256: "h2")"},
        {"RealityConfig",
         [] { return boxed(makeRealityConfig({.fingerprint = "chrome", .serverName = "s.example", .pbk = "k"})); },
         R"(Fingerprint: "chrome" serverName: "s.example" pbk: "k")"},
    };
}

// Equality works in both directions: a value the factory forgets and a value it sets without being
// expected both make the comparison fail.
TEST(CoreMessagesFactories, StoreTheirFixedValuesAndNothingElse)
{
    for (const FactoryCase& c : factoryCases()) {
        SCOPED_TRACE(c.name);
        const auto actual = c.build();
        // New() yields an empty message of the same concrete type as actual, although only the
        // base class is known here. The caller owns the result, hence the unique_ptr.
        std::unique_ptr<google::protobuf::Message> expected(actual->New());
        // Parsing fails on a misspelled field name or malformed text. The assertion then ends the
        // whole test, so the rows after it are not run.
        ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(c.expected, expected.get()));
        EXPECT_TRUE(messagesEqual(*actual, *expected)) << "built:    " << actual->ShortDebugString()
                                                       << "\nexpected: " << expected->ShortDebugString();
    }
}

// A plain cast to an unsigned 32-bit field would wrap silently: -1 would become 4294967295 and
// 4294967296 would become 0. The factories have to throw instead.
TEST(CoreMessagesFactories, NumbersOutsideTheFieldRangeAreRefused)
{
    EXPECT_THROW(makeSysProxyConfig(-1, 1080), std::out_of_range);
    EXPECT_THROW(makeGrpcConfig(4294967296LL), std::out_of_range);
    EXPECT_THROW(makeApiServerConfig({.logLevel = -3}), std::out_of_range);
    // One bad entry refuses the whole list, even though the 1 before it fits. The comma between
    // the entries lies inside the call's parentheses, so the macro does not take it as an argument
    // separator.
    EXPECT_THROW(makeSelectorFilter({.handlerIds = {1, 4294967296LL}}), std::out_of_range);
    // The product is 4900000000, beyond the 32-bit range. The LL suffixes make the multiplication
    // itself 64 bits wide; with plain 32-bit ints it would overflow before the factory saw it.
    EXPECT_THROW(makeOutboundHandlerConfig({.port = 70000LL * 70000LL}), std::out_of_range);
    EXPECT_THROW(makeDownConfig({.port = -443}), std::out_of_range);
}

// The same window size has a 32-bit field and a 64-bit one, and the setter must not leave an old
// value behind in the narrow field.
TEST(CoreMessagesFactories, WindowSetterZeroesThe32BitTwin)
{
    zuel::proxy::QuicConfig quic;
    // Starts from a value other than zero, since a field that was zero all along would prove
    // nothing about the clearing.
    quic.set_maxstreamreceivewindow(123);
    // 1ULL << 33 is 8589934592, which does not fit into 32 bits.
    setReceiveWindowBytes(quic, QuicReceiveWindow::maxStream, 1ULL << 33);
    EXPECT_EQ(quic.maxstreamreceivewindowbytes(), 1ULL << 33);
    EXPECT_EQ(quic.maxstreamreceivewindow(), 0u);
}

} // namespace
} // namespace kaliro::core_messages
