/*
 * Checks the configuration message that CoreConfigBuilder makes from preferences and store rows,
 * and the file it stores. The builder tests share a fixture: they set preferences or rows, build,
 * and compare sections of the message or the error text. Several tests run a sequence of builds on
 * one builder, where settings, download counts and notifier bars carry over, so the order of their
 * steps matters. The later tests cover storing: owner-only permissions, what a failed write does
 * to a start or a rebuild, and what stays on a full disk.
 */
#include "app/core_control/config/config_exception.h"
#include "app/base/app_logger.h"
#include "app/core_control/config/tests/built_config_names.h"
#include "app/core_control/config/tests/config_test_fixture.h"
#include "tests/support/full_file_system.h"

#include "zuel/proxy.pb.h"

#include <gmock/gmock.h>
#include <google/protobuf/util/message_differencer.h>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;

namespace {

using ConfigBuilderTest = ConfigBuilderFixture;

// Only the inbound mode changes between the cases, so the expectations without a case field pin
// defaults that hold in all three modes.
TEST_F(ConfigBuilderTest, FreshInstallationInEachInboundMode)
{
    struct Case {
        InboundMode mode;
        QStringList inbounds;
        int dnsServers;
        // True stands for three override entries in the message, false for none.
        bool destinationOverride;
        bool tun;
        bool wfp;
    };
    // TUN has to stay first: its case writes no mode, so after another case it would build with
    // that case's mode.
    const Case cases[] = {
        {InboundMode::tun, {}, 3, false, true, false},
        {InboundMode::systemProxy, {"socks", "http"}, 0, true, false, false},
        {InboundMode::wfp, {}, 3, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        if (c.mode != InboundMode::tun)  // TUN is what an absent key means
            prefs.setInboundMode(c.mode);
        const zuel::ElvoConfig config = buildMessage();
        EXPECT_EQ(inboundTags(config), c.inbounds);
        EXPECT_EQ(config.dns().dnsservers_size(), c.dnsServers);
        // Servers and rules come out in equal numbers here: three of each for TUN and WFP, none
        // for the system proxy.
        EXPECT_EQ(config.dns().dnsrules_size(), c.dnsServers);
        EXPECT_TRUE(config.dns().enablefakedns());
        EXPECT_EQ(config.dispatcher().sniff().destinationoverride_size(), c.destinationOverride ? 3 : 0);
        EXPECT_TRUE(config.dispatcher().sniff().onlywhennodomain());
        EXPECT_FALSE(config.dispatcher().sniff().always());
        EXPECT_EQ(config.has_tun(), c.tun);
        EXPECT_EQ(config.has_wfp(), c.wfp);

        EXPECT_EQ(config.log().loglevel(), zuel::INFO);
        EXPECT_TRUE(config.log().redact());
        // With default settings the log has no file of its own, while stderr is redirected to a
        // file under tunnel_logs. The logger test below pins the reverse.
        EXPECT_TRUE(config.log().filepath().empty());
        EXPECT_TRUE(config.policy().sessionstats());
        EXPECT_EQ(config.subscription().interval(), 300u);
        EXPECT_TRUE(config.subscription().periodicupdate());
        EXPECT_TRUE(config.usereallatency());
        EXPECT_TRUE(config.hysteria2rejectquic());
        EXPECT_TRUE(config.defaultnicmonitor());
        EXPECT_EQ(config.grpc().address(), "127.0.0.1");
        EXPECT_EQ(config.grpc().clientcert(), "cert");
        EXPECT_EQ(QString::fromStdString(config.dbpath()), environment.databaseFilePath());
        EXPECT_EQ(QString::fromStdString(config.redirectstderr()),
                  QDir(environment.supportDirectory()).filePath("tunnel_logs/" + environment.coreLogFileName()));
        ASSERT_EQ(config.outbound().handlers_size(), 1) << "only the direct handler";
        EXPECT_EQ(config.outbound().handlers(0).outbound().tag(), "direct");
        ASSERT_EQ(config.selectors().selectors_size(), 1);
        EXPECT_EQ(config.selectors().selectors(0).tag(), "代理");
    }
    // The count runs over the whole loop, so 1 means the system proxy and WFP builds added nothing
    // to it.
    EXPECT_EQ(wintun.calls, 1) << "only the TUN start needs the driver";
}

// Takes one builder through fixed ports, dynamic ports, a rebuild for a running core and finally
// TUN. The proxy share stays on throughout, so its inbound is expected in both modes.
TEST_F(ConfigBuilderTest, InboundsAndTunBlockFollowTheSettings)
{
    prefs.setInboundMode(InboundMode::systemProxy);
    prefs.setProxyShare(true);
    prefs.setTun46Setting(Tun46Setting::BOTH);
    zuel::ElvoConfig config = buildMessage();
    ASSERT_EQ(inboundTags(config), (QStringList{"socks", "http", "proxyShare"}));
    // Handlers follow the tag order checked above: index 0 is socks, 1 is http and 2 is the share.
    EXPECT_EQ(config.inboundmanager().handlers(0).port(), 10800u);
    EXPECT_EQ(config.inboundmanager().handlers(1).port(), 10801u);
    const auto& share = config.inboundmanager().handlers(2);
    // The share binds every IPv4 interface, which is what makes it reachable from other machines.
    EXPECT_EQ(share.address(), "0.0.0.0");
    EXPECT_EQ(share.port(), 1080u);
    ASSERT_EQ(share.protocols_size(), 2);
    zuel::proxy::SocksServerConfig socks;
    // Protocols are packed messages, so UnpackTo fails on another type. This also pins the order
    // inside the share: SOCKS first, HTTP second.
    ASSERT_TRUE(share.protocols(0).UnpackTo(&socks));
    EXPECT_TRUE(socks.udpenabled());
    EXPECT_TRUE(socks.address().empty());
    EXPECT_TRUE(share.protocols(1).Is<zuel::proxy::HttpServerConfig>());

    prefs.setDynamicSystemProxyPorts(true);
    config = buildMessage();
    const quint32 socksPort = config.inboundmanager().handlers(0).port();
    const quint32 httpPort = config.inboundmanager().handlers(1).port();
    // Dynamic ports replace the fixed pair, and the two inbounds must not receive the same one or
    // they could not both listen.
    EXPECT_NE(socksPort, 10800u);
    EXPECT_NE(socksPort, httpPort);
    const zuel::ElvoConfig next = buildMessage();
    EXPECT_NE(next.inboundmanager().handlers(0).port(), socksPort) << "fresh ports on every start";
    EXPECT_NE(next.grpc().port(), config.grpc().port());

    // RunningCorePorts::of reads the ports back out of a built message. Passing them in overrides
    // the dynamic choice, so the socks, http and grpc ports all repeat although the dynamic
    // setting is still on.
    const zuel::ElvoConfig rebuilt = buildMessage(RunningCorePorts::of(config));
    EXPECT_EQ(rebuilt.inboundmanager().handlers(0).port(), socksPort) << "a rebuild keeps the running core's ports";
    EXPECT_EQ(rebuilt.inboundmanager().handlers(1).port(), httpPort);
    EXPECT_EQ(rebuilt.grpc().port(), config.grpc().port());

    prefs.setInboundMode(InboundMode::tun);
    config = buildMessage();
    // TUN mode drops the socks and http inbounds; the share is independent of the mode and remains
    // alone.
    EXPECT_EQ(inboundTags(config), QStringList{"proxyShare"});
    // This was stored at the top of the test, while the system proxy was active, and shows up once
    // the TUN block is built.
    EXPECT_EQ(config.tun().tun46setting(), zuel::BOTH);
    EXPECT_EQ(config.tun().device().name(), "zueltun");
    EXPECT_EQ(config.tun().device().path(), "/support/wintun/bin");
}

TEST_F(ConfigBuilderTest, StoredPortOutsideTheRangeNamesTheSetting)
{
    struct Case {
        // A pointer to the setter lets one loop drive three settings. The setters take a 64-bit
        // value, so a number no port can hold still gets into the store and is caught by the
        // build.
        void (PreferenceStore::*set)(const qint64&);
        qint64 port;
        const char* setting;
    };
    const Case cases[] = {
        {&PreferenceStore::setHttpPort, 0, "httpPort"},
        {&PreferenceStore::setSocksPort, 70000, "socksPort"},
        {&PreferenceStore::setProxyShareListenPort, -1, "proxyShareListenPort"},
    };
    // The system proxy and the share together bring all three ports into the build, so each bad
    // value is reached.
    prefs.setInboundMode(InboundMode::systemProxy);
    prefs.setProxyShare(true);
    for (const Case& c : cases) {
        (prefs.*c.set)(c.port);
        // The case then stores 2000, a valid port, so the next error can only come from its own
        // setting. The values cover 0 just below the range, 70000 above it and a negative number.
        EXPECT_EQ(buildError(),
                  QStringLiteral("The setting %1 holds the port %2, which is not between 1 and 65535").arg(c.setting).arg(c.port));
        (prefs.*c.set)(2000);
    }
}

TEST_F(ConfigBuilderTest, LoggerDispatcherAndSubscriptionFollowTheSettings)
{
    prefs.setEnableDebugLog(true);
    prefs.setShareLog(false);
    prefs.setEnableLog(true);
    prefs.setShowApp(true);
    prefs.setSniffPreference(SniffPreference::disable);
    prefs.setFallbackToProxy(true);
    prefs.setAutoUpdate(false);
    prefs.setUpdateInterval(60);
    prefs.setPingMode(PingMode::Rtt);
    prefs.setRejectQuicHysteria(false);
    const zuel::ElvoConfig config = buildMessage();
    EXPECT_EQ(config.log().loglevel(), zuel::DEBUG);
    EXPECT_FALSE(config.log().redact());
    // With these log settings the core gets a log file under debug_logs and the stderr redirect is
    // empty, the reverse of a fresh installation.
    EXPECT_EQ(QString::fromStdString(config.log().filepath()),
              QDir(environment.supportDirectory()).filePath("debug_logs/" + environment.coreLogFileName()));
    EXPECT_TRUE(config.log().userlog());
    EXPECT_TRUE(config.log().logappid());
    EXPECT_TRUE(config.redirectstderr().empty());
    EXPECT_FALSE(config.dispatcher().sniff().always());
    // Disabled sniffing means both flags are off; the default differs by having this one on.
    EXPECT_FALSE(config.dispatcher().sniff().onlywhennodomain());
    EXPECT_TRUE(config.dispatcher().fallbacktoproxy());
    EXPECT_FALSE(config.subscription().periodicupdate());
    // The interval is passed on unchanged even though periodic updates are switched off.
    EXPECT_EQ(config.subscription().interval(), 60u);
    EXPECT_FALSE(config.usereallatency());
    EXPECT_FALSE(config.hysteria2rejectquic());
}

TEST_F(ConfigBuilderTest, EachBuiltInModeGivesItsRulesAndGeoSets)
{
    // Rules that open the list in all three built-in modes. The router's names must equal this
    // list followed by the mode's own, so an extra, missing or reordered rule fails the test.
    const QStringList base{"default-dns go dns handler",
                           "dns reject",
                           "内部DNS谷歌/CF",
                           "内部DNS阿里云/CF",
                           "代理DNS服务器",
                           "直连DNS服务器",
                           "Kaliro测节点",
                           "代理应用",
                           "直连应用"};
    struct Case {
        DefaultRouteMode mode;
        QStringList own;
        QStringList greatDomainSets;
        QStringList atomicDomainSets;
        QStringList greatIpSets;
        QStringList atomicIpSets;
        // The single name inside the __internal_proxy__ set. For black it is also one of the
        // listed great sets; for white and proxyAll it is a name that appears nowhere else in the
        // case.
        std::string internalInName;
    };
    const Case cases[] = {
        {DefaultRouteMode::black,
         {"自定义直连IP", "自定义直连域名", "黑名单代理IP", "黑名单代理域名", "默认直连"},
         {"黑名单代理", "__internal_proxy__"},
         {"自定义直连", "GFW", "自定义代理"},
         {"黑名单代理"},
         {"自定义直连", "GFW", "自定义代理"},
         "黑名单代理"},
        {DefaultRouteMode::white,
         {"自定义代理域名", "自定义代理IP", "白名单直连IP", "白名单直连域名", "默认代理"},
         {"白名单直连", "__internal_proxy__"},
         {"自定义代理", "私有", "CN", "CN游戏", "自定义直连"},
         {"白名单直连"},
         {"自定义代理", "CN", "私有", "自定义直连"},
         "白名单代理"},
        {DefaultRouteMode::proxyAll,
         {"全局直连IP", "全局直连域名", "默认代理"},
         {"全局直连", "__internal_proxy__"},
         {"私有", "自定义直连", "自定义代理"},
         {"全局直连"},
         {"私有", "自定义直连", "自定义代理"},
         "全局代理"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        prefs.setRoutingMode(c.mode);
        const zuel::ElvoConfig config = buildMessage();
        EXPECT_EQ(ruleNames(config.router()), base + c.own);
        EXPECT_EQ(namesOf(config.geo().greatdomainsets()), c.greatDomainSets);
        EXPECT_EQ(namesOf(config.geo().atomicdomainsets()), c.atomicDomainSets);
        EXPECT_EQ(namesOf(config.geo().greatipsets()), c.greatIpSets);
        EXPECT_EQ(namesOf(config.geo().atomicipsets()), c.atomicIpSets);
        EXPECT_EQ(namesOf(config.geo().appsets()), (QStringList{"代理", "直连"}));
        // Index 1 relies on each case listing __internal_proxy__ second, which the great set
        // comparison above has checked.
        const auto& internal = config.geo().greatdomainsets(1);
        ASSERT_EQ(internal.innames_size(), 1);
        EXPECT_EQ(internal.innames(0), c.internalInName);
        EXPECT_EQ(config.dns().dnsrules(0).domaintags(0), "__internal_proxy__");
        // Built-in modes give this server one address; the custom mode test below expects two.
        EXPECT_EQ(config.dns().dnsservers(1).plaindnsserver().addresses_size(), 1);
    }
    // These counters cover all three builds. The fixture wrote the simplified files beforehand, so
    // nothing has to be fetched or written again.
    EXPECT_EQ(environment.geoDownloads, 0) << "the default sets carry the simplified files";
    EXPECT_TRUE(environment.downloads.isEmpty());
    EXPECT_EQ(environment.staticGeoWrites, 0);
}

TEST_F(ConfigBuilderTest, MissingSimplifiedGeoFilesAreRestoredFirst)
{
    QFile::remove(environment.simplifiedGeositeFilePath());
    QFile::remove(environment.simplifiedGeoipFilePath());
    buildMessage();
    // Both files are gone, yet one write is expected, because a single call restores the pair.
    EXPECT_EQ(environment.staticGeoWrites, 1);
}

// Follows one custom mode through the message: rules pull in sets, DNS servers and nodes by name
// or id, and only what is referenced ends up in the result.
TEST_F(ConfigBuilderTest, CustomModeWithItsRulesDnsRulesAndNodes)
{
    reader->addNode(17, R"(outbound { tag: "Tokyo" address: "a.example" port: 443 })");
    reader->addNode(18, R"(chain { tag: "Two hops" handlers { tag: "first" } handlers { tag: "second" } })");
    reader->servers.push_back({"My DoH", parse<zuel::DnsServerConfig>(R"(name: "My DoH" dohDnsServer { url: "https://d/q" })")});
    reader->records.push_back(parse<zuel::Record>(R"(domain: "nas.lan" ip: "10.0.0.2")"));
    // Named through its opposite name: resolves to the composite set's row.
    useCustomMode("Work",
                  R"(rules { ruleName: "to node" domainTags: "黑名单直连" outboundTag: "17" }
                     rules { ruleName: "chain" dstIpTags: "全局直连" outboundTag: "18" }
                     rules { ruleName: "again" dstCidrs: "1.2.3.4/32" outboundTag: "17" }
                     rules { ruleName: "gone" outboundTag: "99" }
                     rules { ruleName: "rest" matchAll: true outboundTag: "direct" })",
                  R"(rules { dnsServerName: "My DoH" domainTags: "CN" }
                     rules { dnsServerName: "Default Proxy DNS Server" domainTags: "GFW" }
                     rules { dnsServerName: "My DoH" })");
    const zuel::ElvoConfig config = buildMessage();

    // The two DNS rules still come first, but the other shared rules of the built-in modes are
    // absent. The rule "gone" stays although node 99 has no row.
    EXPECT_EQ(ruleNames(config.router()),
              (QStringList{"default-dns go dns handler", "dns reject", "to node", "chain", "again", "gone", "rest"}));
    // Servers are listed in order of first use: "My DoH" is named by the first and third rule and
    // appears once.
    EXPECT_EQ(namesOf(config.dns().dnsservers()), (QStringList{"My DoH", "Default Proxy DNS Server"}));
    EXPECT_EQ(config.dns().dnsservers(1).plaindnsserver().addresses_size(), 2) << "custom modes get two addresses";
    EXPECT_EQ(config.dns().dnsrules_size(), 3);
    ASSERT_EQ(config.dns().records_size(), 1);

    EXPECT_EQ(namesOf(config.geo().greatdomainsets()), QStringList{"黑名单代理"});
    // The first three come through the composite set and CN through a DNS rule. GFW is reached
    // both ways and is still listed once.
    EXPECT_EQ(namesOf(config.geo().atomicdomainsets()), (QStringList{"GFW", "自定义代理", "自定义直连", "CN"}));
    EXPECT_EQ(namesOf(config.geo().greatipsets()), QStringList{"全局直连"});
    EXPECT_TRUE(config.geo().appsets().empty());

    ASSERT_EQ(config.outbound().handlers_size(), 3) << "direct, then each named node once; a missing node is left out";
    // The handler's tag is replaced by the node id, "Tokyo" becoming "17", because that is what
    // the rules put in outboundTag. Two rules name node 17, and it gives one handler.
    EXPECT_EQ(config.outbound().handlers(1).outbound().tag(), "17");
    EXPECT_EQ(config.outbound().handlers(1).outbound().address(), "a.example");
    EXPECT_EQ(config.outbound().handlers(2).chain().tag(), "18");
    EXPECT_EQ(config.outbound().handlers(2).chain().handlers(0).tag(), "first") << "the hops keep their tags";
    // No rule of this mode carries a selectorTag, so the default selector is not added either.
    EXPECT_TRUE(config.selectors().selectors().empty());
    // The tag is rewritten on a copy: a change to the row itself would carry over into later
    // builds.
    EXPECT_EQ(reader->nodes.at(17).config->outbound().tag(), "Tokyo") << "the stored row is not changed";
}

TEST_F(ConfigBuilderTest, CustomModeFailuresNameWhatIsMissing)
{
    // A case fills either the router rules or the DNS rules and leaves the other empty, which
    // shows that domain sets are looked up from both sides.
    struct Case {
        std::string rules;
        std::string dnsRules;
        QString error;
    };
    // In the last case the tag is neither "direct" nor a number. Parsing it as a node id throws
    // something other than a ConfigException, hence the "other error: " prefix added by
    // buildError.
    const Case cases[] = {
        {R"(rules { domainTags: "nowhere" outboundTag: "direct" })", "", "Domain set nowhere not found"},
        {R"(rules { dstIpTags: "nowhere" outboundTag: "direct" })", "", "IP set nowhere not found"},
        {R"(rules { appTags: "nowhere" outboundTag: "direct" })", "", "App set nowhere not found"},
        {"", R"(rules { domainTags: "nowhere" dnsServerName: "Default Direct DNS Server" })", "Domain set nowhere not found"},
        {"", R"(rules { dnsServerName: "Mine" })", "DNS server Mine not found"},
        {R"(rules { outboundTag: "node-one" })", "", "other error: Invalid radix-10 number: node-one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        useCustomMode("Broken", c.rules, c.dnsRules);
        EXPECT_EQ(buildError(), c.error);
    }

    // The name is set directly, without useCustomMode, so no row stands behind it.
    prefs.setRoutingMode(QStringLiteral("Deleted"));
    EXPECT_TRUE(buildError().startsWith("other error: No element")) << "a missing mode row is the store's error";
}

TEST_F(ConfigBuilderTest, DomainSetsThatContainThemselvesFailTheBuild)
{
    // A lists B and B lists A, so starting from A leads back to A. Starting from "not B" resolves
    // to row B first, and the error therefore names B and not the opposite name.
    reader->addGreatDomainSet("A", "", {"B"}, {});
    reader->addGreatDomainSet("B", "not B", {"自定义直连", "A"}, {});
    // Here the set's own name stands in the second member list, so the check has to follow both
    // lists.
    reader->addGreatDomainSet("Self", "", {"CN"}, {"Self"});
    // The member is the set's own opposite name. The cycle is only found if names are resolved to
    // rows before they are compared.
    reader->addGreatDomainSet("Via opposite", "Opposite", {"Opposite"}, {});
    // Sharing members is no cycle.
    reader->addGreatDomainSet("Diamond", "", {"Left", "Right"}, {});
    reader->addGreatDomainSet("Left", "", {"CN"}, {});
    // Left is reached from Diamond directly and again through Right. A check that merely
    // remembered visited sets would wrongly call this a cycle.
    reader->addGreatDomainSet("Right", "", {"CN", "Left"}, {});
    struct Case {
        const char* set;
        QString error;
    };
    const Case cases[] = {
        {"A", "Domain set A contains itself"},
        {"not B", "Domain set B contains itself"},
        {"Self", "Domain set Self contains itself"},
        {"Via opposite", "Domain set Via opposite contains itself"},
        {"Diamond", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        useCustomMode("Sets", "rules { domainTags: \"" + std::string(c.set) + "\" outboundTag: \"direct\" }");
        EXPECT_EQ(buildError(), c.error);
    }
    // The loop leaves Diamond as the active mode. Left is reached twice and still appears once in
    // the message.
    EXPECT_EQ(namesOf(buildMessage().geo().greatdomainsets()), (QStringList{"Diamond", "Left", "Right"}));
}

// A sequence on one builder: files on disk, counters and bars add up from step to step, so each
// expected number is a running total.
TEST_F(ConfigBuilderTest, SetsNeedingFullGeoDataAreDownloadedFirstWithAMessage)
{
    reader->sets.atomicDomainSets.push_back(
        {"Streaming", parse<zuel::GeositeConfig>(R"(codes: "netflix")"), false, {"https://rules.example/a.yaml"}, {}});
    // Both sets name the same URL, which is why a single download is expected below although two
    // sets need the file.
    reader->sets.atomicIpSets.push_back({"Mine", true, std::nullopt, {"https://rules.example/a.yaml"}, {}});
    useCustomMode("Geo", R"(rules { domainTags: "Streaming" dstIpTags: "Mine" outboundTag: "direct" })");

    const zuel::ElvoConfig config = buildMessage();
    const auto& set = config.geo().atomicdomainsets(0);
    EXPECT_EQ(QString::fromStdString(set.geosite().filepath()), environment.geositeFilePath());
    ASSERT_EQ(set.clashfiles_size(), 1);
    EXPECT_EQ(QString::fromStdString(set.clashfiles(0)), environment.clashRuleFilePath("https://rules.example/a.yaml"));
    EXPECT_TRUE(config.geo().atomicipsets(0).inverse());
    EXPECT_EQ(environment.geoDownloads, 1);
    EXPECT_EQ(environment.downloads, QStringList{"https://rules.example/a.yaml"}) << "each URL fetched once";
    ASSERT_EQ(notifier.bars().size(), 1u);
    EXPECT_EQ(notifier.bars()[0].text, "Downloading needed geo files...");
    // The bar's own duration far exceeds a quick test run, so seeing it hidden shortly afterwards
    // means the finished work took it down and not its timeout.
    EXPECT_EQ(notifier.bars()[0].duration, std::chrono::seconds(100));
    EXPECT_TRUE(testenv::waitUntil([&] { return notifier.bars()[0].hidden; })) << "the message goes once the files are there";

    buildMessage();
    EXPECT_EQ(environment.geoDownloads, 1) << "files on disk are not fetched again";
    EXPECT_EQ(notifier.bars().size(), 1u);

    // A missing rule file alone brings the message up too.
    QFile::remove(environment.clashRuleFilePath("https://rules.example/a.yaml"));
    buildMessage();
    // The geo count stays at 1 while the rule file count rises to 2: only the file that is missing
    // is fetched.
    EXPECT_EQ(environment.geoDownloads, 1);
    EXPECT_EQ(environment.downloads.size(), 2);
    ASSERT_EQ(notifier.bars().size(), 2u);
    EXPECT_EQ(notifier.bars()[1].text, "Downloading needed geo files...");
    EXPECT_TRUE(testenv::waitUntil([&] { return notifier.bars()[1].hidden; }));
    environment.downloadError = "rules gone";
    // The previous build fetched the file again, so it has to be removed once more or nothing
    // would be downloaded and the error never raised.
    QFile::remove(environment.clashRuleFilePath("https://rules.example/a.yaml"));
    EXPECT_EQ(buildError(), "Failed to download geo files: rules gone");
    environment.downloadError.clear();

    // One missing geo file is enough to start the geo download. The rule file error was cleared
    // above, so the failure can only come from this step.
    QFile::remove(environment.geoipFilePath());
    environment.geoError = "mirror unreachable";
    EXPECT_EQ(buildError(), "Failed to download geo files: mirror unreachable");
    EXPECT_TRUE(testenv::waitUntil([&] { return notifier.bars().back().hidden; })) << "the message is taken down after a failure too";
}

TEST_F(ConfigBuilderTest, WintunFailureStopsATunStart)
{
    wintun.error = "no route to host";
    EXPECT_EQ(buildError(), "Wintun.dll download failed: no route to host");
    // The driver error is still set, yet the build succeeds, because without TUN the driver is not
    // asked for.
    prefs.setInboundMode(InboundMode::systemProxy);
    EXPECT_EQ(buildError(), "");
}

// Starts in manual mode with one node, then several, then switches to the stored selector row and
// changes that row step by step.
TEST_F(ConfigBuilderTest, SelectorsFollowTheProxySelectorMode)
{
    reader->addNode(3, R"(outbound { tag: "a" })");
    prefs.setProxySelectorManualLandHandlers({3});
    prefs.setProxySelectorManualMultipleBalanceStrategy(BalanceStrategy::MEMORY);
    zuel::ElvoConfig config = buildMessage();
    ASSERT_EQ(config.selectors().selectors_size(), 1);
    // Held by value, since later steps assign it from messages that are gone at the end of their
    // statement.
    auto selector = config.selectors().selectors(0);
    EXPECT_TRUE(selector.filter().selected());
    EXPECT_EQ(selector.balancestrategy(), zuel::RANDOM) << "a single manual node ignores the stored strategy";
    ASSERT_EQ(selector.landhandlers_size(), 1);
    EXPECT_EQ(selector.landhandlers(0), 3u);

    prefs.setProxySelectorManualMode(ProxySelectorManualNodeSelectionMode::multiple);
    // The same stored strategy counts once multiple selection is on: MEMORY now, where the single
    // node gave RANDOM.
    EXPECT_EQ(buildMessage().selectors().selectors(0).balancestrategy(), zuel::MEMORY);

    prefs.setProxySelectorMode(ProxySelectorMode::automatic);
    reader->selectors["代理"].config =
        parse<zuel::SelectorConfig>(R"(filter { all: true prefixes: "x" } strategy: LEAST_PING balanceStrategy: MEMORY)");
    reader->selectors["代理"].handlerIds = {3};
    selector = buildMessage().selectors().selectors(0);
    EXPECT_EQ(selector.tag(), "代理");
    EXPECT_EQ(selector.strategy(), zuel::LEAST_PING);
    // With all set, the filter holds nothing else: neither node id 3 from the row nor the stored
    // prefix "x" is passed on.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(selector.filter(), parse<zuel::SelectorConfig::Filter>("all: true")));

    reader->selectors["代理"].config.mutable_filter()->set_all(false);
    reader->selectors["代理"].groupNames = {"default"};
    reader->selectors["代理"].subscriptionIds = {4};
    selector = buildMessage().selectors().selectors(0);
    // Without all, the filter is filled from the row's own lists: node 3, group "default" and
    // subscription 4. The stored prefix is still left out.
    EXPECT_TRUE(google::protobuf::util::MessageDifferencer::Equals(
        selector.filter(), parse<zuel::SelectorConfig::Filter>(R"(handlerIds: 3 groupTags: "default" subIds: 4)")));

    reader->selectors.erase("代理");
    // A missing selector row yields no selector and does not fail the build, unlike a missing
    // landing node.
    EXPECT_TRUE(buildMessage().selectors().selectors().empty());
}

// A landing node chosen while a build reads the store does not fail that build: it
// goes on with the landing nodes it looked up (the change brings its own build).
TEST_F(ConfigBuilderTest, ALandingNodeChosenWhileTheStoreIsReadWaitsForItsOwnBuild)
{
    reader->addNode(3, R"(outbound { tag: "a" })");
    // Both nodes have rows, so neither choice can end in the deleted node error.
    reader->addNode(4, R"(outbound { tag: "b" })");
    prefs.setProxySelectorManualLandHandlers({3});
    QFuture<zuel::ElvoConfig> building = builder.buildConfigMessage(std::nullopt);
    prefs.setProxySelectorManualLandHandlers({4});  // before the read's result is taken up
    const zuel::ElvoConfig config = testenv::get(building);
    ASSERT_EQ(config.selectors().selectors_size(), 1);
    EXPECT_THAT(config.selectors().selectors(0).landhandlers(), ::testing::ElementsAre(3u));
    EXPECT_THAT(buildMessage().selectors().selectors(0).landhandlers(), ::testing::ElementsAre(4u));
}

TEST_F(ConfigBuilderTest, DeletedLandingNodeIsReportedInTheActiveLanguage)
{
    // No node 42 exists in the reader, which is how a deleted landing node looks to the build.
    prefs.setProxySelectorManualLandHandlers({42});
    struct Case {
        std::optional<AppLocalizations> localizations;
        QString error;
    };
    // The default selector's tag is translated: "Proxy" in English, 代理 in Chinese. With no
    // localizations set, the English sentence carries the raw tag.
    const Case cases[] = {
        {AppLocalizations{Language::english}, "Selector Proxy uses a deleted node as landing node, please remove it and retry"},
        {AppLocalizations{Language::chinese}, "选择器代理使用已删除的节点作为落地节点，请删除该落地节点并重试"},
        {std::nullopt, "Selector 代理 uses a deleted node as landing node, please remove it and retry"},
    };
    for (const Case& c : cases) {
        setCurrentLocalizations(c.localizations);
        EXPECT_EQ(buildError(), c.error);
    }
    // The localizations are global state, so they are cleared before the next build and for the
    // tests that follow.
    setCurrentLocalizations(std::nullopt);

    reader->selectors["Fast"] = SelectorRow{"Fast", parse<zuel::SelectorConfig>("landHandlers: 7"), {}, {}, {}};
    // Clears node 42 so that it cannot cause the error expected below; only node 7 of the stored
    // selector is left to do so.
    prefs.setProxySelectorManualLandHandlers({});
    useCustomMode("Sel", R"(rules { selectorTag: "Fast" } rules { selectorTag: "Missing" })");
    EXPECT_EQ(buildError(), "Selector Fast uses a deleted node as landing node, please remove it and retry");
}

// The key log path can sit in several places of a node: plain TLS, reality, a hop of a chain,
// nested download settings and a packed protocol message. Each node here covers one of them.
TEST_F(ConfigBuilderTest, NodesReachTheCoreWithoutTlsKeyLogFiles)
{
    reader->addNode(5, R"(outbound { transport { tls { serverName: "s" masterKeyLog: "/tmp/keys" } } })");
    reader->addNode(6, R"(outbound { transport { reality { serverName: "s" masterKeyLog: "/tmp/keys" } } })");
    reader->addNode(7, R"(chain { handlers { transport { tls { masterKeyLog: "/tmp/keys" } } } })");
    reader->addNode(8, R"(outbound { transport { splithttp { downloadSettings { tls { masterKeyLog: "/k" } } } } })");
    zuel::proxy::Hysteria2ClientConfig hysteria;
    hysteria.set_auth("secret");
    hysteria.mutable_tlsconfig()->set_masterkeylog("/tmp/keys");
    reader->nodes[9] = NodeRow{9, {}};
    // The TLS settings are inside a packed protocol, so the builder has to unpack, clear and
    // repack it to remove the path.
    reader->nodes[9].config.edit().mutable_outbound()->mutable_protocol()->PackFrom(hysteria);
    useCustomMode("Nodes", R"(rules { outboundTag: "5" } rules { outboundTag: "6" } rules { outboundTag: "7" }
                              rules { outboundTag: "8" } rules { outboundTag: "9" })");
    const zuel::ElvoConfig config = buildMessage();
    ASSERT_EQ(config.outbound().handlers_size(), 6);
    // Handler 0 is direct and the nodes follow in rule order, so h[1] is node 5 and h[5] is node
    // 9.
    const auto& h = config.outbound().handlers();
    EXPECT_EQ(h[1].outbound().transport().tls().servername(), "s");
    EXPECT_TRUE(h[1].outbound().transport().tls().masterkeylog().empty());
    EXPECT_TRUE(h[2].outbound().transport().reality().masterkeylog().empty());
    EXPECT_TRUE(h[3].chain().handlers(0).transport().tls().masterkeylog().empty());
    EXPECT_TRUE(h[4].outbound().transport().splithttp().downloadsettings().tls().masterkeylog().empty());
    zuel::proxy::Hysteria2ClientConfig sent;
    ASSERT_TRUE(h[5].outbound().protocol().UnpackTo(&sent));
    EXPECT_TRUE(sent.tlsconfig().masterkeylog().empty());
    // Repacking must lose nothing but the key log path; the server name check above does the same
    // for plain TLS.
    EXPECT_EQ(sent.auth(), "secret");
}

// The owner, group and other bits, without Qt's bits for the current user.
QFileDevice::Permissions modeOf(const QString& path) { return QFile::permissions(path) & QFileDevice::Permissions(0x7077); }

// Adds access to the stored file. An unreadable or missing file reads as empty bytes, so comparing
// it with a real configuration fails instead of passing unnoticed.
class StoredConfigTest : public ConfigBuilderFixture {
protected:
    QString configPath() const { return QDir(environment.supportDirectory()).filePath("config"); }
    QByteArray stored() const
    {
        QFile file(configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(StoredConfigTest, StoredFileHoldsExactlyTheReturnedBytesOwnerOnly)
{
    auto future = builder.build(QByteArray("cert"));
    ASSERT_TRUE(testenv::waitFor(future));
    const BuiltConfig built = future.result();
    EXPECT_EQ(stored(), built.bytes);
    // Ties the three forms together: the file, the returned bytes and the serialized message must
    // agree.
    EXPECT_EQ(built.bytes, CoreConfigBuilder::serialize(built.message));
    EXPECT_EQ(modeOf(configPath()), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The patterns also match temporary files, so this shows that storing left nothing beside the
    // final file.
    EXPECT_EQ(QDir(environment.supportDirectory()).entryList({"config*", "*.tmp"}, QDir::Files), QStringList{"config"});

    // A failing section leaves the stored file untouched.
    useCustomMode("Broken", "", R"(rules { dnsServerName: "Mine" })");
    auto failed = builder.build(std::nullopt);
    ASSERT_TRUE(testenv::waitFor(failed));
    EXPECT_THROW(failed.waitForFinished(), ConfigException);
    EXPECT_EQ(stored(), built.bytes);
}

TEST_F(StoredConfigTest, DirectoriesCreatedForTheFileAreOwnerOnly)
{
    // Neither directory exists yet, so both levels are created by the call and both are checked.
    // The owner's execute bit is needed to enter a directory.
    CoreConfigBuilder::storeConfig(m_dir.filePath("a/b"), "bytes");
    for (const char* dir : {"a", "a/b"})
        EXPECT_EQ(modeOf(m_dir.filePath(dir)), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) << dir;
    EXPECT_EQ(modeOf(m_dir.filePath("a/b/config")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(StoredConfigTest, StoringFailureFailsAStartButNotARebuild)
{
    // The support directory is a regular file: the configuration cannot be stored.
    QFile::remove(m_dir.filePath("blocked"));
    QFile(m_dir.filePath("blocked")).open(QIODevice::WriteOnly);
    TestEnvironment blocked(m_dir.filePath("blocked"));
    blocked.writeStaticGeo();
    // Shares the fixture's reader, preferences and driver; only the environment with its unusable
    // directory differs.
    CoreConfigBuilder failing(reader, prefs, blocked, wintun);

    std::vector<LogEntry> errors;
    const LogLevel oldFilter = appLogger().filter();
    // Lets all levels through to the sink, which then keeps the errors alone.
    appLogger().setFilter(LogLevel::all);
    auto oldSink = appLogger().setSink([&errors](const LogEntry& e) {
        if (e.level == LogLevel::error)
            errors.push_back(e);
    });
    auto start = failing.build(std::nullopt);
    ASSERT_TRUE(testenv::waitFor(start));
    EXPECT_THROW(start.waitForFinished(), std::runtime_error);
    // Passing running ports marks this build as a rebuild. It meets the same storing failure but
    // still returns its message, with grpc port 41000 taken from the argument.
    auto rebuild = failing.build(std::nullopt, RunningCorePorts{41000, {}, {}});
    ASSERT_TRUE(testenv::waitFor(rebuild));
    EXPECT_NO_THROW(rebuild.waitForFinished());
    EXPECT_EQ(rebuild.result().message.grpc().port(), 41000u);
    // Put back ahead of the size check, which leaves the test at once when it fails.
    appLogger().setSink(oldSink);
    appLogger().setFilter(oldFilter);
    // One entry per build: the failure is logged for the start, which throws, and for the rebuild,
    // which goes on.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "storeConfig");
    EXPECT_EQ(errors[1].message, "storeConfig");
}

// Needs no fixture, since storeConfig is static and takes just a directory and bytes.
TEST(StoredConfig, OnAFullDiskThePreviousConfigurationStays)
{
    testenv::FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const QString directory = disk.filePath("support");
    // Stored while there is still room, so that there is an earlier file to lose.
    CoreConfigBuilder::storeConfig(directory, "previous configuration");
    disk.fill();
    try {
        CoreConfigBuilder::storeConfig(directory, QByteArray(8192, 'c'));
        ADD_FAILURE() << "the configuration was reported as stored";
    } catch (const std::runtime_error& error) {
        // The message has to name the final config path, whatever file the write itself went to.
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("cannot write " + directory + "/config: ")) << error.what();
    }
    // The old content must be intact after the failed write: neither truncated nor partly
    // overwritten with the new bytes.
    EXPECT_EQ(testenv::FullFileSystem::contentOf(directory + "/config"), "previous configuration");
}

}  // namespace
