// What each step does with the rows a file of its version holds, checked row by row.

#include "app/store/migrations/schema_migrations.h"
#include "app/store/migrations/tests/schema_fixtures.h"
#include "app/store/migrations/tests/test_database.h"
#include "app/store/migrations/tests/test_messages.h"
#include "app/store/store_error.h"
#include "tests/support/log_recorder.h"

#include "zuel/dns.pb.h"
#include "zuel/router.pb.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QStringList>

namespace kaliro::store {
namespace {
using testenv::LogRecorder;
using testing::TestDatabase;
using testing::bytesOf;
using testing::createSchema;
using testing::fillVersion2;
using testing::kIpv4Loopback;
using testing::kIpv6Documentation;
using testing::parsed;
using testing::upgrade;

// Starts from the oldest schema, so the rows pass through all five steps before they are checked.
TEST(CarriedRows, Version1DropsTheSshCredentialsAndKeepsTheServers)
{
    TestDatabase db;
    createSchema(db, 1);
    // The two servers cover both kinds of login: the first has a password only, the second a
    // passphrase and a public key. The gap between ids 1 and 4 would show if the upgrade numbered
    // the rows afresh.
    db.exec(QStringLiteral("INSERT INTO ssh_servers (id, name, address, port, user, password, passphrase, pub_key, "
                           "storage_key, country, auth_method) VALUES "
                           "(1, 'Tokyo VPS', '203.0.113.7', 22, 'root', 'hunter2-tokyo', NULL, NULL, 'ssh_server_1', 'JP', 0), "
                           "(4, 'Frankfurt', 'fra.example.net', 2222, 'deploy', NULL, 'key-passphrase', "
                           "'ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIG', 'ssh_server_4', NULL, 1)"));
    // One application is marked for the proxy and one is not, so that each of the two sets
    // receives a row.
    db.exec(QStringLiteral("INSERT INTO apps (id, proxy, app_id) VALUES (1, 1, ?), (2, 0, ?)"),
            {bytesOf(testing::appId(zuel::Exact, "chrome.exe")), bytesOf(testing::appId(zuel::Keyword, "steam"))});

    upgrade(db, 1);

    // Of the eleven columns filled above, port, user, password, passphrase and pub_key are gone.
    // The order matters too, as the rows below are read with SELECT *.
    EXPECT_EQ(db.columnNames(QStringLiteral("ssh_servers")),
              (QStringList{"id", "name", "address", "storage_key", "country", "auth_method"}));
    const auto servers = db.rows(QStringLiteral("SELECT * FROM ssh_servers ORDER BY id"));
    // An ASSERT, not an EXPECT: with fewer rows the indexing below would run past the end.
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0], (QVariantList{qint64(1), "Tokyo VPS", "203.0.113.7", "ssh_server_1", "JP", qint64(0)}));
    // The missing country arrives as NULL, not as an empty text.
    EXPECT_EQ(servers[1], (QVariantList{qint64(4), "Frankfurt", "fra.example.net", "ssh_server_4", QVariant(), qint64(1)}));
    // The credentials are dropped, not moved: the table for shared keys starts out empty.
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM common_ssh_keys")).toInt(), 0);

    // The applications went on through every later step: into the two sets, without icons.
    const auto apps = db.rows(QStringLiteral("SELECT app_set_name, app_id, icon FROM apps ORDER BY id"));
    ASSERT_EQ(apps.size(), 2u);
    // Mark 1 led to the set 代理 and mark 0 to 直连, while the serialized application id is unchanged
    // byte for byte.
    EXPECT_EQ(apps[0], (QVariantList{"代理", bytesOf(testing::appId(zuel::Exact, "chrome.exe")), QVariant()}));
    EXPECT_EQ(apps[1], (QVariantList{"直连", bytesOf(testing::appId(zuel::Keyword, "steam")), QVariant()}));
}

// The ids have to survive because other data can refer to a node by its id; here they are 5 and 9,
// which a fresh numbering would turn into 1 and 2.
TEST(CarriedRows, Version2NodesAreWrappedAndKeepTheirIdsAndSubscriptions)
{
    TestDatabase db;
    createSchema(db, 2);
    fillVersion2(db);
    upgrade(db, 2);

    // The columns are named one by one so that the positions used below hold whatever order the
    // table has: 0 to 12 are plain values, 13 is the serialized config.
    const auto nodes = db.rows(QStringLiteral("SELECT id, selected, country_code, sni, speed, speed_test_time, ping, "
                                              "ping_test_time, ok, server_ip, support6, support6_test_time, sub_id, "
                                              "config FROM outbound_handlers ORDER BY id"));
    ASSERT_EQ(nodes.size(), 2u);
    // The test results and flags start over; only the node itself and its subscription carry.
    EXPECT_EQ(nodes[0].mid(0, 13), (QVariantList{qint64(5), qint64(0), "", "", 0.0, qint64(0), qint64(0), qint64(0),
                                                 qint64(0), "", qint64(0), qint64(0), qint64(3)}));
    // This node belongs to no subscription, and its sub_id stays NULL instead of becoming 0.
    EXPECT_EQ(nodes[1].mid(0, 13), (QVariantList{qint64(9), qint64(0), "", "", 0.0, qint64(0), qint64(0), qint64(0),
                                                 qint64(0), "", qint64(0), qint64(0), QVariant()}));
    // The config column now holds a HandlerConfig around the old outbound message, so the test
    // first checks that the outbound branch is the one set.
    const auto first = parsed<zuel::HandlerConfig>(nodes[0].at(13));
    ASSERT_TRUE(first.has_outbound());
    // Comparing the printed form covers all the fields of the message at once, and a mismatch
    // shows both texts.
    EXPECT_EQ(first.outbound().ShortDebugString(),
              testing::vlessHandler("hk1.example.net", 443, "b831381d-6324-4d53-ad4f-8cda48b30811").ShortDebugString());
    const auto second = parsed<zuel::HandlerConfig>(nodes[1].at(13));
    ASSERT_TRUE(second.has_outbound());
    // For the second node the address and port are enough to show that it was not mixed up with
    // the first.
    EXPECT_EQ(second.outbound().address(), "us.example.org");
    EXPECT_EQ(second.outbound().port(), 8443u);
}

// The table is rebuilt on the way, so this checks what a copy and swap could lose: values, NULLs,
// the index, the UNIQUE constraint and the numbering.
TEST(CarriedRows, Version2SubscriptionsKeepEveryValueAndTheirUniqueLink)
{
    TestDatabase db;
    createSchema(db, 2);
    // Indexes of the table's own survive the rebuild; SQLite's automatic one for
    // the UNIQUE link has no SQL and comes back with the new table.
    db.exec(QStringLiteral("CREATE INDEX subscriptions_by_name ON subscriptions (name)"));
    // The rows go in after the index exists, so the index has entries by the time the table is
    // replaced.
    fillVersion2(db);
    upgrade(db, 2);

    const auto subscriptions = db.rows(QStringLiteral("SELECT * FROM subscriptions ORDER BY id"));
    ASSERT_EQ(subscriptions.size(), 2u);
    // SELECT * compares the whole row, so a column that is lost, added or moved fails the test as
    // well as a changed value.
    EXPECT_EQ(subscriptions[0],
              (QVariantList{qint64(3), "Airport HK", "https://sub.example.com/api/v1/client/subscribe?token=a1b2c3", 53.5,
                            qint64(1767225600), "https://example.com", "monthly plan", qint64(1765000000),
                            qint64(1764990000), qint64(0)}));
    // The second subscription leaves its optional numbers out. They remain NULL and are not turned
    // into 0, while the two texts are empty.
    EXPECT_EQ(subscriptions[1], (QVariantList{qint64(7), "Backup", "https://backup.example.org/sub", QVariant(), QVariant(),
                                              "", "", qint64(1765100000), qint64(0), qint64(0)}));
    // The list has one entry because the automatic index of the UNIQUE link is not counted among
    // the objects with SQL.
    EXPECT_EQ(db.dependentObjects(QStringLiteral("subscriptions")), QStringList{"index subscriptions_by_name"});
    // The rebuild fills a table with this prefix and then renames it, so a leftover would mean
    // that the swap did not finish.
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'tmp_for_copy_%'")).toInt(), 0);

    // Calls SQLite directly because this insert is meant to fail and its result code is what
    // counts. The link is the one that the subscription "Backup" already has.
    const int rc = sqlite3_exec(db.handle(),
                                "INSERT INTO subscriptions (name, link, last_update, last_success_update) VALUES "
                                "('again', 'https://backup.example.org/sub', 0, 0)",
                                nullptr, nullptr, nullptr);
    // The extended code comes back from sqlite3_exec() only on a connection with extended result
    // codes on; otherwise it would be the plain SQLITE_CONSTRAINT.
    EXPECT_EQ(rc, SQLITE_CONSTRAINT_UNIQUE);
    // New subscriptions continue after the highest id, as before the rebuild.
    db.exec(QStringLiteral("INSERT INTO subscriptions (name, link, last_update, last_success_update) VALUES "
                           "('new', 'https://new.example.net/sub', 0, 0)"));
    // The highest carried id is 7, so the next one is 8; the rejected insert above used up no
    // number.
    EXPECT_EQ(db.value(QStringLiteral("SELECT max(id) FROM subscriptions")).toLongLong(), 8);
}

// In version 2 an entry carries a proxy mark; after the upgrade it names a set instead. Domains,
// applications and address ranges are each checked for one entry of either kind.
TEST(CarriedRows, Version2EntriesBecomeMembersOfTheBuiltInSets)
{
    TestDatabase db;
    createSchema(db, 2);
    fillVersion2(db);
    upgrade(db, 2);

    const auto domains = db.rows(QStringLiteral("SELECT id, geo_domain, domain_set_name FROM geo_domains ORDER BY id"));
    ASSERT_EQ(domains.size(), 2u);
    // Numbered afresh, in the order read.
    EXPECT_EQ(domains[0], (QVariantList{qint64(1), bytesOf(testing::domain(zuel::common::geo::RootDomain, "google.com")),
                                        "自定义代理"}));
    EXPECT_EQ(domains[1], (QVariantList{qint64(2), bytesOf(testing::domain(zuel::common::geo::Full, "www.baidu.com")),
                                        "自定义直连"}));

    const auto apps = db.rows(QStringLiteral("SELECT id, app_set_name, app_id, icon FROM apps ORDER BY id"));
    ASSERT_EQ(apps.size(), 2u);
    // Applications go to 代理 and 直连, whereas domains and address ranges go to the sets whose names
    // begin with 自定义.
    EXPECT_EQ(apps[0], (QVariantList{qint64(1), "代理", bytesOf(testing::appId(zuel::Exact, "telegram.exe")), QVariant()}));
    EXPECT_EQ(apps[1], (QVariantList{qint64(2), "直连",
                                     bytesOf(testing::appId(zuel::Prefix, "C:\\Program Files\\Tencent")), QVariant()}));

    const auto cidrs = db.rows(QStringLiteral("SELECT id, ip_set_name, cidr FROM cidrs ORDER BY id"));
    ASSERT_EQ(cidrs.size(), 2u);
    // Here the direct entry comes first, the reverse of the domains, so the set follows from the
    // mark and not from the position.
    EXPECT_EQ(cidrs[0], (QVariantList{qint64(1), "自定义直连", bytesOf(testing::cidr(kIpv4Loopback, 8))}));
    EXPECT_EQ(cidrs[1], (QVariantList{qint64(2), "自定义代理", bytesOf(testing::cidr(kIpv6Documentation, 32))}));

    // The sets themselves are the default rows' to create.
    EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM atomic_domain_sets")).toInt(), 0);
}

// Files can hold marks other than 0 and 1, so this fixes what happens to them: whatever is not
// stored as the integer 1 goes direct.
TEST(CarriedRows, OnlyTheInteger1MarksAnEntryForTheProxy)
{
    struct Case {
        const char* mark;  // an SQL literal, stored past the old CHECK
        // Used for the address ranges too, as both kinds share the same two set names.
        const char* domainSet;
        const char* appSet;
    };
    // The column's integer affinity decides what is stored. 2 stays an integer but is not 1, 'yes'
    // cannot be converted and stays text, and 1.5 stays a real because turning it into an integer
    // would lose the fraction.
    const Case cases[] = {
        {"1", "自定义代理", "代理"},
        {"0", "自定义直连", "直连"},
        {"2", "自定义直连", "直连"},
        {"'yes'", "自定义直连", "直连"},
        {"1.5", "自定义直连", "直连"},
        {"'1'", "自定义代理", "代理"},  // the column's integer affinity stores it as 1
    };
    for (const Case& c : cases) {
        // Adds the SQL literal to failure messages, as the six cases run through the same lines.
        SCOPED_TRACE(c.mark);
        // With a fresh database for each case the three tables hold one row each, so the queries
        // below need no WHERE.
        TestDatabase db;
        createSchema(db, 2);
        // The old CHECK would reject 2, 'yes' and 1.5. It is switched back on before the upgrade,
        // which thus runs under the usual rules.
        db.exec(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
        // The mark is pasted in as SQL text so that the literal keeps its own type; the serialized
        // message is bound as a blob.
        db.exec(QStringLiteral("INSERT INTO geo_domains (go_proxy, geo_domain) VALUES (%1, ?)").arg(QLatin1String(c.mark)),
                {bytesOf(testing::domain(zuel::common::geo::Plain, "example"))});
        db.exec(QStringLiteral("INSERT INTO apps (proxy, app_id) VALUES (%1, ?)").arg(QLatin1String(c.mark)),
                {bytesOf(testing::appId(zuel::Keyword, "example"))});
        db.exec(QStringLiteral("INSERT INTO cidrs (proxy, cidr) VALUES (%1, ?)").arg(QLatin1String(c.mark)),
                {bytesOf(testing::cidr(kIpv4Loopback, 32))});
        db.exec(QStringLiteral("PRAGMA ignore_check_constraints = OFF"));
        upgrade(db, 2);
        // The expected names are UTF-8 literals held as plain char pointers, hence the explicit
        // conversion.
        EXPECT_EQ(db.value(QStringLiteral("SELECT domain_set_name FROM geo_domains")).toString(), QString::fromUtf8(c.domainSet));
        EXPECT_EQ(db.value(QStringLiteral("SELECT app_set_name FROM apps")).toString(), QString::fromUtf8(c.appSet));
        EXPECT_EQ(db.value(QStringLiteral("SELECT ip_set_name FROM cidrs")).toString(), QString::fromUtf8(c.domainSet));
    }
}

// Builds the message both for the insert and for the expected value. An empty oppositeName leaves
// the field unset, which gives the case of a set without an opposite.
QByteArray greatDomainSet(const std::string& name, const std::string& oppositeName)
{
    zuel::GreatDomainSetConfig set;
    set.set_name(name);
    if (!oppositeName.empty())
        set.set_oppositename(oppositeName);
    set.add_innames("GFW");
    return bytesOf(set);
}

// A router with a single rule is enough here: the tests only need bytes that differ from row to
// row and can be recognised afterwards.
QByteArray routerSendingTo(const std::string& outboundTag)
{
    zuel::RouterConfig router;
    router.add_rules()->set_outboundtag(outboundTag);
    return bytesOf(router);
}

// The opposite name gets a column of its own, filled from the stored message, while the message
// itself stays as it was.
TEST(CarriedRows, Version4GreatDomainSetsTakeTheirOppositeNameFromTheirMessage)
{
    TestDatabase db;
    createSchema(db, 4);
    // The column name "set" is quoted because SET is an SQL keyword.
    db.exec(QStringLiteral("INSERT INTO great_domain_sets (name, \"set\") VALUES ('黑名单代理', ?), ('my set', ?)"),
            {greatDomainSet("黑名单代理", "黑名单直连"), greatDomainSet("my set", "")});
    upgrade(db, 4);

    // Ordering by rowid follows the order of insertion, so the index 0 below is the set that has
    // an opposite.
    const auto sets = db.rows(QStringLiteral("SELECT name, opposite_name, \"set\" FROM great_domain_sets ORDER BY rowid"));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0], (QVariantList{"黑名单代理", "黑名单直连", greatDomainSet("黑名单代理", "黑名单直连")}));
    // Without one in the message the column holds the empty text, not NULL.
    EXPECT_EQ(sets[1], (QVariantList{"my set", "", greatDomainSet("my set", "")}));
}

// A list of domain set names in JSON is replaced by a serialized DnsRules message. The three modes
// cover a normal list, an empty one and one whose elements are not strings.
TEST(CarriedRows, Version4ProxyDnsListsBecomeDnsRules)
{
    TestDatabase db;
    createSchema(db, 4);
    // The outbound tags differ, a number in one and words in the others, so a router config that
    // ended up in the wrong row would be noticed.
    db.exec(QStringLiteral("INSERT INTO custom_route_modes (id, name, router_config, domain_sets_proxy_dns) VALUES "
                           "(2, 'Streaming', ?, '[\"Netflix\",\"自定义代理\"]'), (5, 'Plain', ?, '[]'), "
                           "(6, 'Odd list', ?, '[7,true]')"),
            {routerSendingTo("12"), routerSendingTo("direct"), routerSendingTo("proxy")});
    upgrade(db, 4);

    // dns_rules has taken the place of domain_sets_proxy_dns; the old list is not kept beside it.
    EXPECT_EQ(db.columnNames(QStringLiteral("custom_route_modes")),
              (QStringList{"id", "name", "router_config", "dns_rules"}));
    const auto modes = db.rows(QStringLiteral("SELECT id, name, router_config, dns_rules FROM custom_route_modes ORDER BY id"));
    ASSERT_EQ(modes.size(), 3u);
    // Only the first three columns are compared here; the rules are parsed and checked further
    // down.
    EXPECT_EQ(modes[0].mid(0, 3), (QVariantList{qint64(2), "Streaming", routerSendingTo("12")}));
    // An empty list gives an empty value, not the three rules with no domains in them.
    EXPECT_EQ(modes[1], (QVariantList{qint64(5), "Plain", routerSendingTo("direct"), QByteArray("")}));

    // Two names in the list produce three rules. The first two carry the same domains, but only
    // the fake one is limited to A and AAAA queries; the direct rule carries no domains at all.
    zuel::DnsRules expected;
    zuel::DnsRuleConfig* fake = expected.add_rules();
    fake->set_dnsservername("Fake DNS Server");
    fake->add_domaintags("Netflix");
    fake->add_domaintags("自定义代理");
    fake->add_includedtypes(zuel::DnsType_A);
    fake->add_includedtypes(zuel::DnsType_AAAA);
    fake->set_rulename("代理域名(proxy domains) A/AAAA");
    zuel::DnsRuleConfig* proxy = expected.add_rules();
    proxy->set_dnsservername("Default Proxy DNS Server");
    proxy->add_domaintags("Netflix");
    proxy->add_domaintags("自定义代理");
    proxy->set_rulename("代理域名(proxy domains)");
    zuel::DnsRuleConfig* direct = expected.add_rules();
    direct->set_dnsservername("Default Direct DNS Server");
    direct->set_rulename("直连域名(direct domains)");
    // The printed form lists repeated fields in order, so the order of the rules and of the
    // domains within them is checked as well.
    EXPECT_EQ(parsed<zuel::DnsRules>(modes[0].at(3)).DebugString(), expected.DebugString());

    // Elements that are not strings name sets by their JSON text.
    const auto odd = parsed<zuel::DnsRules>(modes[2].at(3));
    // The list [7,true] still gives the full three rules, so an odd element does not make the
    // upgrade fail or skip the mode.
    ASSERT_EQ(odd.rules_size(), 3);
    EXPECT_EQ(odd.rules(0).domaintags_size(), 2);
    EXPECT_EQ(odd.rules(0).domaintags(0), "7");
    EXPECT_EQ(odd.rules(0).domaintags(1), "true");
}

// Covers the last step alone, from a file of version 5, with rows that set only some of their
// columns.
TEST(CarriedRows, Version5GroupsSubscriptionsAndSetsGetTheColumnsOfVersion6)
{
    TestDatabase db;
    createSchema(db, 5);
    // Includes the group named default next to an ordinary one to show that neither gets special
    // treatment.
    db.exec(QStringLiteral("INSERT INTO outbound_handler_groups (name) VALUES ('default'), ('Work')"));
    db.exec(QStringLiteral("INSERT INTO subscriptions (name, link, last_update, last_success_update) VALUES "
                           "('Airport', 'https://sub.example.com/s', 1765000000, 1765000000)"));
    db.exec(QStringLiteral("INSERT INTO atomic_domain_sets (name, use_bloom_filter) VALUES ('GFW', 1)"));
    db.exec(QStringLiteral("INSERT INTO atomic_ip_sets (name, inverse) VALUES ('CN', 1)"));
    db.exec(QStringLiteral("INSERT INTO app_sets (name) VALUES ('代理')"));
    upgrade(db, 5);

    // Existing groups start with place_on_top at 0, so none of them moves to the top by being
    // upgraded.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT name, place_on_top FROM outbound_handler_groups ORDER BY rowid")),
              (std::vector<QVariantList>{{"default", qint64(0)}, {"Work", qint64(0)}}));
    // Compared as a QVariant because toInt() would also give 0 for NULL; the stored value has to
    // be a real 0.
    EXPECT_EQ(db.value(QStringLiteral("SELECT place_on_top FROM subscriptions")), QVariant(qint64(0)));
    // SELECT * fixes the number and order of the columns in these three tables. Values that the
    // inserts gave are kept, and the remaining columns read as NULL.
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM atomic_domain_sets")),
              (std::vector<QVariantList>{{"GFW", QVariant(), qint64(1), QVariant()}}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM atomic_ip_sets")),
              (std::vector<QVariantList>{{"CN", qint64(1), QVariant(), QVariant()}}));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT * FROM app_sets")), (std::vector<QVariantList>{{"代理", QVariant()}}));
}

// The messages follow the order of the work, with each count taken from the two rows that the
// fixture puts into these tables. Outbound handlers have a line for saving but none for restoring.
TEST(CarriedRows, TheCarryOversLogWhatTheySavedAndRestored)
{
    TestDatabase db;
    createSchema(db, 2);
    fillVersion2(db);
    // Created after the fixture is filled, so the recording covers the upgrade and not the setup.
    LogRecorder log;
    upgrade(db, 2);
    // The whole list is compared, so a further debug message or a changed order in the steps fails
    // here too.
    EXPECT_EQ(log.messages(LogLevel::debug),
              (QStringList{"Saving 2 outbound handlers before migration", "Saving 2 geo domains before migration",
                           "Restored 2 geo domains", "Saving 2 apps before migration", "Restored 2 apps",
                           "Saving 2 cidrs before migration", "Restored 2 cidrs"}));
}

}  // namespace
}  // namespace kaliro::store
