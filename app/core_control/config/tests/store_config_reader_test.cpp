// The configuration build and the download handlers over a real database file,
// opened by the store's own sequence with the default rows of a new installation.
#include "app/core_control/config/outbound_sections.h"
#include "app/core_control/config/store_config_reader.h"
#include "app/core_control/config/store_download_handlers.h"
#include "app/core_control/config/tests/built_config_names.h"
#include "app/core_control/config/tests/config_test_doubles.h"
#include "app/base/app_directories.h"
#include "app/store/init_database.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <set>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;
using kaliro::testenv::get;

namespace {


zuel::common::geo::CIDR ipv4(unsigned char first, quint32 prefix)
{
    zuel::common::geo::CIDR cidr;
    cidr.set_ip(std::string{char(first), 0, 0, 0});
    cidr.set_prefix(prefix);
    return cidr;
}

// GoogleTest constructs a new fixture for each test, so rows and preferences written by one test
// do not reach the next. What does cross tests is the process-wide support directory, which the
// constructor redirects and the destructor restores.
class RealStoreConfigTest : public ::testing::Test {
protected:
    RealStoreConfigTest()
        : environment(m_dir.filePath("support")),
          prefsFile(std::make_shared<PreferencesFile>(m_dir.filePath("preferences.json"), QJsonObject{})),
          prefs(prefsFile)
    {
        QDir().mkpath(environment.supportDirectory());
        environment.writeStaticGeo();
        // Takes the setup's own write out of the count, so that the counter covers only what
        // happens after this point.
        environment.staticGeoWrites = 0;
        // The default sets name the simplified geo files of the support directory.
        m_previousSupport = appSupportDirectory();
        // This must come before the database is opened, because the default rows are written
        // during the opening and take their geo file paths from this directory.
        setAppSupportDirectory(environment.supportDirectory());
        // Starting from the application's hooks keeps the opening sequence the real one; what
        // changes below is where the files lie and how long a retry pauses.
        store::OpenHooks hooks = store::applicationOpenHooks();
        // The path is copied into the hook, so calling it does not depend on the environment
        // object.
        hooks.databasePath = [path = environment.databaseFilePath()] { return path; };
        // SQLite's temporary directory is set once per process: one that outlives the test.
        hooks.temporaryDirectory = [] { return QDir::tempPath(); };
        // One millisecond keeps a retried opening from slowing the test down.
        hooks.createRetryPause = std::chrono::milliseconds(1);
        hooks.lockedRetryPause = std::chrono::milliseconds(1);
        db = std::make_unique<store::AppDatabase>(hooks);
        reader = std::make_shared<StoreConfigReader>(*db);
        // The builder gets the same prefs and environment objects the tests hold, so a preference
        // changed later takes effect in the next build without a new builder.
        builder = std::make_unique<CoreConfigBuilder>(reader, prefs, environment, wintun);
    }
    // Runs before the members are destroyed, so the process has its former directory back before
    // m_dir removes the temporary one.
    ~RealStoreConfigTest() override { setAppSupportDirectory(m_previousSupport); }

    // Runs a whole build over the present rows and preferences and unwraps its future. Tests
    // change a row or a preference and call this again to see the effect.
    zuel::ElvoConfig buildMessage() { return get(builder->buildConfigMessage(QByteArray("cert"))); }

    // The text of the build's failure; "" when it succeeds.
    QString buildError() { return testenv::failureOf(builder->buildConfigMessage(std::nullopt)); }

    // Gives a new DAO on each call; what the calls share is the database behind it.
    store::OutboundHandlerDao nodes() { return store::OutboundHandlerDao(*db); }
    // Takes the node as protobuf text and returns the stored row. Its id is what the tests need:
    // the tags in rules and in the built handlers come from nodeTag(id), not from the tag written
    // in the text.
    store::OutboundHandler insertNode(const std::string& config)
    {
        return get(nodes().insertNode(store::OutboundHandler(parse<zuel::HandlerConfig>(config))));
    }
    // Runs the body in one transaction and waits for it, so the rows are there when the next
    // statement builds. Because of that wait a body may capture a local by reference. The wrapping
    // lambda is not mutable, so the body must be callable as const.
    template <typename F>
    void write(F body)
    {
        get(db->transaction([body = std::move(body)](store::Connection& c) { body(c); }));
    }

    // Declaration order matters from here on. The environment and the preferences file are
    // initialized from m_dir, so it stands first; destruction runs in reverse, so the builder goes
    // before the reader, the reader before the database, and the directory is removed after the
    // database object is gone.
    QTemporaryDir m_dir;
    // The process-wide value found at construction, kept for the destructor to put back.
    QString m_previousSupport;
    TestEnvironment environment;
    std::shared_ptr<PreferencesFile> prefsFile;
    PreferenceStore prefs;
    FakeWintun wintun;
    std::unique_ptr<store::AppDatabase> db;
    std::shared_ptr<StoreConfigReader> reader;
    std::unique_ptr<CoreConfigBuilder> builder;
};

// Inserts no rows at all: whatever the builds find was put there by opening the database. The
// first loop also leaves the routing mode unset, so its expected rules fix which mode an empty
// preferences file leads to.
TEST_F(RealStoreConfigTest, FreshInstallationBuildsFromTheDefaultRows)
{
    struct Case {
        InboundMode mode;
        QStringList inbounds;
        int dnsServers;
        bool tun;
    };
    // The two inbound modes give opposite messages. With tun there is a tun section, three DNS
    // servers and no tagged inbound; with the system proxy there are the two inbounds, socks
    // before http, and neither DNS servers nor a tun section.
    const Case cases[] = {
        {InboundMode::tun, {}, 3, true},
        {InboundMode::systemProxy, {"socks", "http"}, 0, false},
    };
    // The lists are compared in order, so the same rules in another sequence fail. Both inbound
    // modes must give this one list, even though the system proxy case has no DNS servers.
    const QStringList blackRules{"default-dns go dns handler", "dns reject", "内部DNS谷歌/CF", "内部DNS阿里云/CF",
                                 "代理DNS服务器", "直连DNS服务器", "Kaliro测节点", "代理应用", "直连应用",
                                 "自定义直连IP", "自定义直连域名", "黑名单代理IP", "黑名单代理域名", "默认直连"};
    for (const Case& c : cases) {
        // Adds the mode's number to a failure message, which would otherwise not tell which round
        // of the loop failed.
        SCOPED_TRACE(static_cast<int>(c.mode));
        prefs.setInboundMode(c.mode);
        const zuel::ElvoConfig config = buildMessage();
        EXPECT_EQ(inboundTags(config), c.inbounds);
        EXPECT_EQ(config.dns().dnsservers_size(), c.dnsServers);
        EXPECT_EQ(config.has_tun(), c.tun);
        EXPECT_EQ(ruleNames(config.router()), blackRules);
        EXPECT_EQ(namesOf(config.geo().greatdomainsets()), (QStringList{"黑名单代理", "__internal_proxy__"}));
        EXPECT_EQ(namesOf(config.geo().atomicdomainsets()), (QStringList{"自定义直连", "GFW", "自定义代理"}));
        EXPECT_EQ(namesOf(config.geo().greatipsets()), QStringList{"黑名单代理"});
        EXPECT_EQ(namesOf(config.geo().atomicipsets()), (QStringList{"自定义直连", "GFW", "自定义代理"}));
        EXPECT_EQ(namesOf(config.geo().appsets()), (QStringList{"代理", "直连"}));
        // Index 1 is GFW in the list compared above. Its path lies in this fixture's support
        // directory, which shows that the default rows were written after the redirection.
        EXPECT_EQ(QString::fromStdString(config.geo().atomicdomainsets(1).geosite().filepath()),
                  environment.simplifiedGeositeFilePath());
        EXPECT_EQ(QString::fromStdString(config.geo().atomicipsets(1).geoip().filepath()),
                  environment.simplifiedGeoipFilePath());
        ASSERT_EQ(config.outbound().handlers_size(), 1) << "only the direct handler";
        // Fatal, because the next check reads element 0, and a protobuf repeated field must not be
        // indexed past its end.
        ASSERT_EQ(config.selectors().selectors_size(), 1);
        EXPECT_EQ(config.selectors().selectors(0).tag(), "代理");
    }

    // The other built-in modes find their sets among the default rows too.
    struct ModeCase {
        DefaultRouteMode mode;
        QStringList atomicDomainSets;
        QStringList atomicIpSets;
    };
    // The order of the sets depends on the mode and on the kind of set. In white mode 私有 comes
    // before CN among the domain sets and after it among the IP sets, and CN游戏 is a domain set
    // without an IP counterpart.
    const ModeCase modes[] = {
        {DefaultRouteMode::white,
         {"自定义代理", "私有", "CN", "CN游戏", "自定义直连"},
         {"自定义代理", "CN", "私有", "自定义直连"}},
        {DefaultRouteMode::proxyAll,
         {"私有", "自定义直连", "自定义代理"},
         {"私有", "自定义直连", "自定义代理"}},
    };
    for (const ModeCase& m : modes) {
        SCOPED_TRACE(static_cast<int>(m.mode));
        // The inbound mode is still the system proxy here, left by the last round of the loop
        // above, as preferences last for the whole test.
        prefs.setRoutingMode(m.mode);
        const zuel::ElvoConfig config = buildMessage();
        EXPECT_EQ(namesOf(config.geo().atomicdomainsets()), m.atomicDomainSets);
        EXPECT_EQ(namesOf(config.geo().atomicipsets()), m.atomicIpSets);
    }

    // A proxy selector in automatic mode is the stored default row.
    prefs.setProxySelectorMode(ProxySelectorMode::automatic);
    // The routing mode is still proxyAll from the loop; the selector keeps the same tag 代理 that it
    // had in the first two builds.
    const zuel::ElvoConfig automatic = buildMessage();
    ASSERT_EQ(automatic.selectors().selectors_size(), 1);
    EXPECT_EQ(automatic.selectors().selectors(0).tag(), "代理");
    // Checked at the end so that it covers all five builds of this test: two inbound modes, two
    // routing modes and the automatic selector.
    EXPECT_EQ(environment.geoDownloads, 0) << "the default sets carry the simplified files";
}

// Nodes, groups and subscriptions are stored first because the rules, the selector and the
// relations refer to their ids or names. One transaction then writes the remaining rows, the
// preference selects the mode by name, and the built message is compared with the order of
// insertion.
TEST_F(RealStoreConfigTest, CustomModeReadsSetsSelectorsAndNodesInRowOrder)
{
    // One plain outbound and one chain, so that both kinds of handler pass through the build.
    const store::OutboundHandler a = insertNode(R"(outbound { tag: "Tokyo" address: "a.example" port: 443 })");
    const store::OutboundHandler b = insertNode(R"(chain { tag: "Two hops" handlers { tag: "first" } })");
    // The order checks on node ids rest on this: the relations are written b first, which departs
    // from key order only while a has the smaller id.
    ASSERT_LT(a.id, b.id);
    get(nodes().insertNodeGroup("zeta"));
    get(nodes().insertNodeGroup("alpha"));
    // Stores a subscription whose name and link are the same text and returns its id, which the
    // selector's relations need.
    const auto subscription = [this](const char* link) {
        store::SubscriptionsCompanion values;
        values.name = QString::fromLatin1(link);
        values.link = QString::fromLatin1(link);
        values.lastUpdate = qint64(0);
        values.lastSuccessUpdate = qint64(0);
        return get(nodes().insertSubscription(values)).id;
    };
    const qint64 firstSubscription = subscription("https://one.example/s");
    const qint64 secondSubscription = subscription("https://two.example/s");

    // The rules reach the rows by different ways. The first names a domain set and a node, the
    // second an IP set and the chain, the third a selector and a set known by its opposite name,
    // and the last matches everything and goes direct. The tags contain row ids, so the nodes have
    // to be stored before this text is put together.
    zuel::RouterConfig router = parse<zuel::RouterConfig>(
        "rules { ruleName: \"to A\" domainTags: \"Mine\" outboundTag: \"" + nodeTag(a.id) +
        "\" } rules { ruleName: \"chain\" dstIpTags: \"My IPs\" outboundTag: \"" + nodeTag(b.id) +
        "\" } rules { ruleName: \"shared\" domainTags: \"Shared\" selectorTag: \"Picked\" }"
        " rules { ruleName: \"rest\" matchAll: true outboundTag: \"direct\" }");
    // The landing node is the chain b, which the end of the test deletes to provoke the error.
    zuel::SelectorConfig selector = parse<zuel::SelectorConfig>("strategy: LEAST_PING landHandlers: " + std::to_string(b.id));

    // Every list below is written in an order that neither the keys nor the values
    // sort into, so only row order gives it back.
    write([=](store::Connection& c) {
        // The DNS rules of the mode use My DoH alone, so Other DoH, though stored earlier, must
        // stay out of the message.
        for (const char* name : {"Other DoH", "My DoH"}) {
            store::DnsServersCompanion server;
            server.name = QString::fromUtf8(name);
            server.dnsServer = parse<zuel::DnsServerConfig>("name: \"" + std::string(name) +
                                                            "\" dohDnsServer { url: \"https://d/q\" }");
            c.insert(server);
        }
        // The records are written as serialized messages through plain SQL. No rule refers to
        // them, yet both are expected in the message, z.lan before a.lan.
        for (const char* domain : {"z.lan", "a.lan"})
            c.execute(QStringLiteral("INSERT INTO dns_records (dns_record) VALUES (?)"),
                      {QByteArray::fromStdString(parse<zuel::Record>("domain: \"" + std::string(domain) + "\" ip: \"10.0.0.2\"")
                                                     .SerializeAsString())});

        store::AtomicDomainSetsCompanion domainSet;
        domainSet.name = QStringLiteral("Mine");
        c.insert(domainSet);
        for (const char* value : {"z.example", "a.example", "m.example"}) {
            store::GeoDomainsCompanion domain;
            domain.domainSetName = QStringLiteral("Mine");
            domain.geoDomain = parse<zuel::common::geo::Domain>("type: Full value: \"" + std::string(value) + "\"");
            c.insert(domain);
        }
        store::AtomicIpSetsCompanion ipSet;
        ipSet.name = QStringLiteral("My IPs");
        // A flag on the set's own row, not on its members; the build has to carry it into the
        // message.
        ipSet.inverse = true;
        c.insert(ipSet);
        // The first bytes 10, 1 and 172 would sort to 1, 10, 172, so a build that sorted the
        // networks would swap the first two.
        for (unsigned char first : {10, 1, 172}) {
            store::CidrsCompanion cidr;
            cidr.ipSetName = QStringLiteral("My IPs");
            cidr.cidr = ipv4(first, 8);
            c.insert(cidr);
        }
        // Two composite sets share an opposite name: the earlier row answers to it.
        for (const char* name : {"Zed", "Alpha"}) {
            store::GreatDomainSetsCompanion set;
            set.name = QString::fromLatin1(name);
            set.oppositeName = std::optional<QString>(QStringLiteral("Shared"));
            // Both sets contain 自定义直连, one of the default sets. That is why the message lists it
            // after Mine, although no rule names it.
            set.set = parse<zuel::GreatDomainSetConfig>("name: \"" + std::string(name) + "\" inNames: \"自定义直连\"");
            c.insert(set);
        }

        store::HandlerSelectorsCompanion picked;
        picked.name = QStringLiteral("Picked");
        picked.config = selector;
        c.insert(picked);
        // The node with the larger id goes first, so a result sorted by id would come out
        // reversed.
        for (qint64 id : {b.id, a.id}) {
            store::SelectorHandlerRelationsCompanion relation;
            relation.selectorName = QStringLiteral("Picked");
            relation.handlerId = id;
            c.insert(relation);
        }
        // These names must belong to existing groups; zeta and alpha were added above, and here
        // too zeta comes first.
        for (const char* group : {"zeta", "alpha"}) {
            store::SelectorHandlerGroupRelationsCompanion relation;
            relation.selectorName = QStringLiteral("Picked");
            relation.groupName = QString::fromLatin1(group);
            c.insert(relation);
        }
        // The subscription stored last is related first, for the same reason as the nodes.
        for (qint64 id : {secondSubscription, firstSubscription}) {
            store::SelectorSubscriptionRelationsCompanion relation;
            relation.selectorName = QStringLiteral("Picked");
            relation.subscriptionId = id;
            c.insert(relation);
        }

        store::CustomRouteModesCompanion mode;
        // This name is the link between the preference set below and the row: the build looks the
        // mode up by it.
        mode.name = QStringLiteral("Work");
        mode.routerConfig = router;
        // The rule refers to both the server and the set by name, so the two names have to match
        // the rows written above.
        mode.dnsRules = parse<zuel::DnsRules>(R"(rules { dnsServerName: "My DoH" domainTags: "Mine" })");
        c.insert(mode);
    });
    prefs.setRoutingMode(QStringLiteral("Work"));
    const zuel::ElvoConfig config = buildMessage();

    EXPECT_EQ(ruleNames(config.router()),
              (QStringList{"default-dns go dns handler", "dns reject", "to A", "chain", "shared", "rest"}));
    // Three handlers: the two nodes used by rules follow the direct one at index 0. Their indexes
    // are read below, hence the fatal check.
    ASSERT_EQ(config.outbound().handlers_size(), 3);
    // The stored tag was Tokyo; in the message the handler carries the tag made from its row id,
    // the same one the rule uses.
    EXPECT_EQ(config.outbound().handlers(1).outbound().tag(), nodeTag(a.id));
    EXPECT_EQ(config.outbound().handlers(1).outbound().address(), "a.example");
    EXPECT_EQ(config.outbound().handlers(2).chain().tag(), nodeTag(b.id));

    // The server that no rule uses is absent.
    EXPECT_EQ(namesOf(config.dns().dnsservers()), QStringList{"My DoH"});
    ASSERT_EQ(config.dns().records_size(), 2);
    EXPECT_EQ(config.dns().records(0).domain(), "z.lan");
    EXPECT_EQ(config.dns().records(1).domain(), "a.lan");

    EXPECT_EQ(namesOf(config.geo().atomicdomainsets()), (QStringList{"Mine", "自定义直连"}));
    QStringList domains;
    for (const auto& domain : config.geo().atomicdomainsets(0).domains())
        domains << QString::fromStdString(domain.value());
    EXPECT_EQ(domains, (QStringList{"z.example", "a.example", "m.example"}));
    ASSERT_EQ(config.geo().atomicipsets_size(), 1);
    const auto& ips = config.geo().atomicipsets(0);
    EXPECT_TRUE(ips.inverse());
    ASSERT_EQ(ips.cidrs_size(), 3);
    // Both sides are char, so the comparison also holds where char is signed: there 172 reads as
    // -84 on either side.
    EXPECT_EQ(ips.cidrs(0).ip()[0], char(10));
    EXPECT_EQ(ips.cidrs(1).ip()[0], char(1));
    EXPECT_EQ(ips.cidrs(2).ip()[0], char(172));
    // Zed and Alpha both answer to Shared, and the earlier row wins; Alpha must not appear as
    // well.
    EXPECT_EQ(namesOf(config.geo().greatdomainsets()), QStringList{"Zed"});

    ASSERT_EQ(config.selectors().selectors_size(), 1);
    const zuel::SelectorConfig& built = config.selectors().selectors(0);
    EXPECT_EQ(built.tag(), "Picked");
    EXPECT_EQ(built.strategy(), zuel::LEAST_PING);
    ASSERT_EQ(built.landhandlers_size(), 1);
    // The landing node stands apart from the filter: b is listed here once and again among the
    // filter's node ids.
    EXPECT_EQ(built.landhandlers(0), quint64(b.id));
    // The three relation lists of the filter are checked for size before they are indexed; each
    // must repeat the order in which its rows were inserted.
    ASSERT_EQ(built.filter().handlerids_size(), 2);
    EXPECT_EQ(built.filter().handlerids(0), quint64(b.id));
    EXPECT_EQ(built.filter().handlerids(1), quint64(a.id));
    ASSERT_EQ(built.filter().grouptags_size(), 2);
    EXPECT_EQ(built.filter().grouptags(0), "zeta");
    EXPECT_EQ(built.filter().grouptags(1), "alpha");
    ASSERT_EQ(built.filter().subids_size(), 2);
    EXPECT_EQ(built.filter().subids(0), quint64(secondSubscription));
    EXPECT_EQ(built.filter().subids(1), quint64(firstSubscription));

    // The landing node deleted: the build names the selector.
    get(nodes().deleteNodes({b.id}));
    // The rule named chain points at the deleted node too, but the failure expected is the
    // selector's, which tells the user which selector to repair.
    EXPECT_EQ(buildError(), "Selector Picked uses a deleted node as landing node, please remove it and retry");

    // No row has this name. Just the start of the text is compared, so the rest of the store's
    // message may change without breaking the test.
    prefs.setRoutingMode(QStringLiteral("Deleted"));
    EXPECT_TRUE(buildError().startsWith("No element")) << "a missing mode row is the store's error";
}

// Each set's members come straight from their rows into the set they belong to, in
// row order, though the rows of two sets were written in turns; a member that does
// not parse fails the build naming its row, as every read of the store does.
TEST_F(RealStoreConfigTest, SetMembersWrittenInTurnsReachTheirOwnSetsInRowOrder)
{
    // The six sets are created first, two of each kind, and then their members. For each of the
    // six pairs below a domain, a network and an app are written, so the rows of Left and Right
    // alternate in all three tables.
    write([](store::Connection& c) {
        for (const char* name : {"Left", "Right"}) {
            store::AtomicDomainSetsCompanion domainSet;
            domainSet.name = QString::fromLatin1(name);
            c.insert(domainSet);
            store::AtomicIpSetsCompanion ipSet;
            ipSet.name = QString::fromLatin1(name);
            c.insert(ipSet);
            store::AppSetsCompanion appSet;
            appSet.name = QString::fromLatin1(name);
            c.insert(appSet);
        }
        const std::pair<const char*, const char*> members[] = {
            {"Left", "z"}, {"Right", "y"}, {"Right", "b"}, {"Left", "a"}, {"Right", "c"}, {"Left", "m"}};
        // Numbers the members by their position in the list. Left stands at positions 1, 4 and 6
        // and Right at 2, 3 and 5, which are the first bytes expected of their networks further
        // down.
        unsigned char address = 1;
        for (const auto& [set, value] : members) {
            store::GeoDomainsCompanion domain;
            domain.domainSetName = QString::fromLatin1(set);
            domain.geoDomain = parse<zuel::common::geo::Domain>("value: \"" + std::string(value) + ".example\"");
            c.insert(domain);
            store::CidrsCompanion cidr;
            cidr.ipSetName = QString::fromLatin1(set);
            cidr.cidr = ipv4(address++, 8);
            c.insert(cidr);
            store::AppsCompanion app;
            app.appSetName = QString::fromLatin1(set);
            app.appId = parse<zuel::AppId>("value: \"" + std::string(value) + ".exe\"");
            c.insert(app);
        }
        store::CustomRouteModesCompanion mode;
        mode.name = QStringLiteral("Turns");
        // The rule names Right before Left, while the sets were created Left first. The message is
        // expected to follow the rule for the sets and the rows for the members.
        mode.routerConfig = parse<zuel::RouterConfig>(
            R"(rules { domainTags: "Right" domainTags: "Left" dstIpTags: "Right" dstIpTags: "Left" appTags: "Right" appTags: "Left" outboundTag: "direct" })");
        mode.dnsRules = zuel::DnsRules();
        c.insert(mode);
    });
    prefs.setRoutingMode(QStringLiteral("Turns"));
    const zuel::ElvoConfig config = buildMessage();

    // Serves both domains and app ids, as either message keeps its text in value().
    const auto values = [](const auto& members) {
        QStringList texts;
        for (const auto& member : members)
            texts << QString::fromStdString(member.value());
        return texts;
    };
    // The detour through unsigned char keeps a first byte of 128 or more from turning negative.
    const auto firstBytes = [](const auto& cidrs) {
        std::vector<int> bytes;
        for (const auto& cidr : cidrs)
            bytes.push_back(int(static_cast<unsigned char>(cidr.ip()[0])));
        return bytes;
    };
    // Fatal, since the next two checks index both sets; the same holds for the IP sets and the app
    // sets.
    ASSERT_EQ(namesOf(config.geo().atomicdomainsets()), (QStringList{"Right", "Left"}));
    EXPECT_EQ(values(config.geo().atomicdomainsets(0).domains()), (QStringList{"y.example", "b.example", "c.example"}));
    EXPECT_EQ(values(config.geo().atomicdomainsets(1).domains()), (QStringList{"z.example", "a.example", "m.example"}));
    ASSERT_EQ(namesOf(config.geo().atomicipsets()), (QStringList{"Right", "Left"}));
    EXPECT_EQ(firstBytes(config.geo().atomicipsets(0).cidrs()), (std::vector<int>{2, 3, 5}));
    EXPECT_EQ(firstBytes(config.geo().atomicipsets(1).cidrs()), (std::vector<int>{1, 4, 6}));
    ASSERT_EQ(namesOf(config.geo().appsets()), (QStringList{"Right", "Left"}));
    EXPECT_EQ(values(config.geo().appsets(0).appids()), (QStringList{"y.exe", "b.exe", "c.exe"}));
    EXPECT_EQ(values(config.geo().appsets(1).appids()), (QStringList{"z.exe", "a.exe", "m.exe"}));
    // A second build with the same reader must again give three members; had the first build's
    // been kept and added to, there would be six.
    EXPECT_EQ(values(buildMessage().geo().atomicdomainsets(1).domains()).size(), 3) << "every build reads the members anew";

    qint64 broken = 0;
    // The reference to broken is valid because write returns after the transaction has finished.
    write([&broken](store::Connection& c) {
        // A lone byte ff is a protobuf varint that announces a further byte and then ends, so it
        // cannot be parsed as a message. It takes plain SQL to store it, because the typed insert
        // serializes a valid message. The row belongs to Left, which the selected mode uses, so
        // the build has to read it.
        c.execute(QStringLiteral("INSERT INTO geo_domains (domain_set_name, geo_domain) VALUES ('Left', x'ff')"));
        // SQLite reports the last successful insert of the connection, which could be an older row
        // if this one had not been stored. The change count guards against that, and 0 then stops
        // the test below.
        broken = c.changes() > 0 ? sqlite3_last_insert_rowid(c.handle()) : 0;
    });
    ASSERT_GT(broken, 0);
    EXPECT_EQ(buildError(),
              QStringLiteral("Cannot read column geo_domain of geo_domains row %1: not a valid zuel.common.geo.Domain").arg(broken));
}

// Selectors read together: each gets its own relation rows, in row order, though the
// rows of different selectors were written interleaved; names without a row give none.
TEST_F(RealStoreConfigTest, SelectorsNamedTogetherKeepTheirOwnRelations)
{
    get(nodes().insertNodeGroup("g1"));
    get(nodes().insertNodeGroup("g2"));
    // Four nodes with the same content; they differ by row id alone, and the lists below pick them
    // by index.
    std::vector<qint64> id;
    for (int i = 0; i < 4; ++i)
        id.push_back(insertNode(R"(outbound { tag: "n" address: "n.example" port: 443 })").id);
    write([id](store::Connection& c) {
        for (const char* name : {"One", "Two"}) {
            store::HandlerSelectorsCompanion selector;
            selector.name = QString::fromLatin1(name);
            selector.config = parse<zuel::SelectorConfig>("strategy: LEAST_PING");
            c.insert(selector);
        }
        // Two gets id[3] then id[0], which is not key order, and One gets id[1] then id[2]. Mixing
        // up the selectors or sorting the rows would each show in the results.
        const std::vector<std::pair<const char*, qint64>> handlers = {{"Two", id[3]}, {"One", id[1]}, {"Two", id[0]}, {"One", id[2]}};
        for (const auto& [name, handler] : handlers) {
            store::SelectorHandlerRelationsCompanion relation;
            relation.selectorName = QString::fromLatin1(name);
            relation.handlerId = handler;
            c.insert(relation);
        }
        // For the groups it is One that is out of sorted order, with g2 before g1.
        const std::vector<std::pair<const char*, const char*>> groups = {{"One", "g2"}, {"Two", "g1"}, {"One", "g1"}};
        for (const auto& [name, group] : groups) {
            store::SelectorHandlerGroupRelationsCompanion relation;
            relation.selectorName = QString::fromLatin1(name);
            relation.groupName = QString::fromLatin1(group);
            c.insert(relation);
        }
    });
    // Collected by name, because the order in which the selectors come back is not part of what is
    // checked.
    std::map<QString, SelectorRow> read;
    // The unknown name stands between the two real ones, so it must neither end the reading nor
    // shift relations from one selector to another.
    for (SelectorRow& row : reader->selectorsNamed({QStringLiteral("Two"), QStringLiteral("Missing"), QStringLiteral("One")}))
        read.emplace(row.name, std::move(row));
    ASSERT_EQ(read.size(), 2u);
    // Row ids are 64 bits wide in the store, while the selector row holds them as 32-bit numbers.
    const auto ids = [](qint64 a, qint64 b) { return std::vector<quint32>{quint32(a), quint32(b)}; };
    EXPECT_EQ(read.at(QStringLiteral("One")).handlerIds, ids(id[1], id[2]));
    EXPECT_EQ(read.at(QStringLiteral("Two")).handlerIds, ids(id[3], id[0]));
    EXPECT_EQ(read.at(QStringLiteral("One")).groupNames, (QStringList{"g2", "g1"}));
    EXPECT_EQ(read.at(QStringLiteral("Two")).groupNames, QStringList{"g1"});
    // An empty request gives an empty result, not all selectors.
    EXPECT_TRUE(reader->selectorsNamed({}).empty());
}

// Asks for 1204 ids in one call, 1200 stored and 4 that have no row, and expects exactly the
// stored ones.
TEST_F(RealStoreConfigTest, NodesByIdsGivesTheStoredRowsAmongManyIds)
{
    QList<store::OutboundHandler> rows;
    for (int i = 0; i < 1200; ++i)
        rows << store::OutboundHandler(parse<zuel::HandlerConfig>("outbound { tag: \"n" + std::to_string(i) + "\" }"));
    get(nodes().insertNodesIntoGroup(rows, "bulk"));
    std::set<qint64> stored;
    for (const store::OutboundHandler& row : get(nodes().queryNodes()))
        stored.insert(row.id);
    // The count is exact because a new database starts without nodes.
    ASSERT_EQ(stored.size(), 1200u);

    // Copied from the reverse iterators, so the largest id is asked for first.
    std::vector<qint64> asked(stored.rbegin(), stored.rend());
    // Zero, a negative id and two ids above the largest stored one. Each goes in at index 250,
    // pushing the earlier ones back, so they end up side by side among real ids. The position is
    // computed anew each time because insert invalidates iterators.
    for (qint64 missing : {qint64(0), qint64(-3), *stored.rbegin() + 1, *stored.rbegin() + 700})
        asked.insert(asked.begin() + 250, missing);
    // Gathered in a set, so the test does not depend on the order of the returned rows.
    std::set<qint64> found;
    for (const NodeRow& node : reader->nodesByIds(asked)) {
        EXPECT_TRUE(node.config->has_outbound());
        found.insert(node.id);
    }
    EXPECT_EQ(found, stored);
    EXPECT_TRUE(reader->nodesByIds({}).empty());
}

// The nodes are stored in an order that matches neither speed nor outcome, so the expected list
// has to come from the filtering and sorting of the handlers themselves.
TEST_F(RealStoreConfigTest, DownloadHandlersAreTheUsableNodesFastestFirst)
{
    struct Node {
        const char* tag;
        double speed;
        qint64 ok;
    };
    // A negative ok excludes a node whatever its speed: failed is left out with the highest speed,
    // 50. Zero does not exclude, so untested stays. The remaining speeds 20, 5 and 0 give fast,
    // slow, untested.
    const Node cases[] = {{"slow", 5, 1}, {"failed", 50, -1}, {"untested", 0, 0}, {"fast", 20, 1}, {"broken", 0, -1}};
    std::map<std::string, qint64> ids;
    for (const Node& n : cases) {
        // Every node asks for a TLS key log, so that the check on the results can show the setting
        // has been cleared in the configs handed out for downloads.
        const store::OutboundHandler row =
            insertNode("outbound { tag: \"" + std::string(n.tag) + "\" transport { tls { masterKeyLog: \"/tmp/k\" } } }");
        // Speed and outcome are columns beside the config, so they are set by an update after the
        // insert.
        store::NodeFields fields;
        fields.speed = n.speed;
        fields.ok = n.ok;
        get(nodes().updateNodeFields(row.id, fields));
        ids[n.tag] = row.id;
    }
    StoreDownloadHandlers handlers(nodes());
    const std::vector<zuel::HandlerConfig> configs = get(handlers.usableHandlersFastestFirst());
    std::vector<std::string> tags;
    for (const zuel::HandlerConfig& config : configs) {
        tags.push_back(config.outbound().tag());
        EXPECT_TRUE(config.outbound().transport().tls().masterkeylog().empty());
    }
    // The names written in the configs are gone here as well; the tags are those made from the row
    // ids.
    EXPECT_EQ(tags, (std::vector<std::string>{nodeTag(ids["fast"]), nodeTag(ids["slow"]), nodeTag(ids["untested"])}));
}

// Does without the fixture, which would open a working database. The environment and preferences
// are set up in full, so that the store is the one part that fails.
TEST(StoreConfigReaderFailure, AnUnavailableStoreFailsTheBuildWithItsError)
{
    QTemporaryDir dir;
    TestEnvironment environment(dir.filePath("support"));
    QDir().mkpath(environment.supportDirectory());
    environment.writeStaticGeo();
    auto prefsFile = std::make_shared<PreferencesFile>(dir.filePath("preferences.json"), QJsonObject{});
    PreferenceStore prefs(prefsFile);
    FakeWintun wintun;
    // Declared before the builder and the handlers, so it is destroyed after them.
    const std::unique_ptr<store::AppDatabase> db = store::AppDatabase::unavailable();
    CoreConfigBuilder builder(std::make_shared<StoreConfigReader>(*db), prefs, environment, wintun);
    auto future = builder.buildConfigMessage(std::nullopt);
    // The future is known to be finished before waitForFinished is called, which would otherwise
    // block; that call then rethrows the exception the future holds.
    ASSERT_TRUE(testenv::waitFor(future));
    EXPECT_THROW(future.waitForFinished(), store::StoreError);

    // The download handlers take their own way to the store, through the DAO and not the reader,
    // so their failure is checked separately.
    StoreDownloadHandlers handlers{store::OutboundHandlerDao(*db)};
    auto listed = handlers.usableHandlersFastestFirst();
    ASSERT_TRUE(testenv::waitFor(listed));
    EXPECT_THROW(listed.waitForFinished(), store::StoreError);
}

}  // namespace
