/*
 * Builds databases in the layout of any schema version from 1 to 6, so that migrations can be
 * tested against old files. Only the newest version is written out in full; each older one is
 * derived from the next newer by leaving out tables and replacing statements, so version 1 passes
 * through all the others. A test calls createSchema on an empty database, may add sample rows with
 * fillVersion2 if the version is 2, and then calls upgrade with the same version number.
 */
#include "app/store/migrations/tests/schema_fixtures.h"

#include "app/store/migrations/schema_migrations.h"
#include "app/store/migrations/tests/test_database.h"
#include "app/store/migrations/tests/test_messages.h"

#include <QMap>

#include <stdexcept>
#include <utility>
#include <vector>

namespace kaliro::store::testing {
namespace {
using Tables = std::vector<std::pair<QString, QString>>;  // name, CREATE statement, in creation order

// The base of all the other versions: a statement changed here also changes every older version
// that doesn't replace it. dns_records, for example, is never replaced or dropped, so an edit to
// it reaches all six. To change a table for version 6 alone, its previous text has to go into the
// differing map of version5.
Tables version6()
{
    return {
        {"subscriptions",
         R"(CREATE TABLE "subscriptions" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "link" TEXT NOT NULL UNIQUE, "remaining_data" REAL NULL, "end_time" INTEGER NULL, "website" TEXT NOT NULL DEFAULT '', "description" TEXT NOT NULL DEFAULT '', "last_update" INTEGER NOT NULL, "last_success_update" INTEGER NOT NULL, "place_on_top" INTEGER NOT NULL DEFAULT 0 CHECK ("place_on_top" IN (0, 1))))"},
        {"outbound_handlers",
         R"(CREATE TABLE "outbound_handlers" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "selected" INTEGER NOT NULL CHECK ("selected" IN (0, 1)), "country_code" TEXT NOT NULL, "sni" TEXT NOT NULL, "speed" REAL NOT NULL DEFAULT 0.0, "speed_test_time" INTEGER NOT NULL DEFAULT 0, "ping" INTEGER NOT NULL DEFAULT 0, "ping_test_time" INTEGER NOT NULL DEFAULT 0, "ok" INTEGER NOT NULL DEFAULT 0, "server_ip" TEXT NOT NULL, "config" BLOB NOT NULL, "support6" INTEGER NOT NULL DEFAULT 0, "support6_test_time" INTEGER NOT NULL DEFAULT 0, "sub_id" INTEGER NULL REFERENCES subscriptions (id) ON DELETE CASCADE))"},
        {"outbound_handler_groups",
         R"(CREATE TABLE "outbound_handler_groups" ("name" TEXT NOT NULL, "place_on_top" INTEGER NOT NULL DEFAULT 0 CHECK ("place_on_top" IN (0, 1)), PRIMARY KEY(name)))"},
        {"outbound_handler_group_relations",
         R"(CREATE TABLE "outbound_handler_group_relations" ("group_name" TEXT NOT NULL REFERENCES outbound_handler_groups (name) ON DELETE CASCADE, "handler_id" INTEGER NOT NULL REFERENCES outbound_handlers (id) ON DELETE CASCADE, PRIMARY KEY(group_name, handler_id)))"},
        {"dns_records",
         R"(CREATE TABLE "dns_records" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "dns_record" BLOB NOT NULL))"},
        {"atomic_domain_sets",
         R"(CREATE TABLE "atomic_domain_sets" ("name" TEXT NOT NULL, "geosite_config" BLOB NULL, "use_bloom_filter" INTEGER NOT NULL DEFAULT 0 CHECK ("use_bloom_filter" IN (0, 1)), "clash_rule_urls" TEXT NULL, PRIMARY KEY(name)))"},
        {"geo_domains",
         R"(CREATE TABLE "geo_domains" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "geo_domain" BLOB NOT NULL, "domain_set_name" TEXT NOT NULL REFERENCES atomic_domain_sets (name) ON UPDATE CASCADE ON DELETE CASCADE, UNIQUE(geo_domain, domain_set_name)))"},
        {"great_domain_sets",
         R"(CREATE TABLE "great_domain_sets" ("name" TEXT NOT NULL, "opposite_name" TEXT NULL, "set" BLOB NOT NULL, PRIMARY KEY(name)))"},
        {"atomic_ip_sets",
         R"(CREATE TABLE "atomic_ip_sets" ("name" TEXT NOT NULL, "inverse" INTEGER NOT NULL DEFAULT 0 CHECK ("inverse" IN (0, 1)), "geo_ip_config" BLOB NULL, "clash_rule_urls" TEXT NULL, PRIMARY KEY(name)))"},
        {"great_ip_sets",
         R"(CREATE TABLE "great_ip_sets" ("name" TEXT NOT NULL, "great_ip_set_config" BLOB NOT NULL, PRIMARY KEY(name)))"},
        {"app_sets", R"(CREATE TABLE "app_sets" ("name" TEXT NOT NULL, "clash_rule_urls" TEXT NULL, PRIMARY KEY(name)))"},
        {"apps",
         R"(CREATE TABLE "apps" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "app_set_name" TEXT NOT NULL REFERENCES app_sets (name) ON UPDATE CASCADE ON DELETE CASCADE, "app_id" BLOB NOT NULL, "icon" BLOB NULL, UNIQUE(app_id, app_set_name)))"},
        {"cidrs",
         R"(CREATE TABLE "cidrs" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "ip_set_name" TEXT NOT NULL REFERENCES atomic_ip_sets (name) ON UPDATE CASCADE ON DELETE CASCADE, "cidr" BLOB NOT NULL, UNIQUE(cidr, ip_set_name)))"},
        {"ssh_servers",
         R"(CREATE TABLE "ssh_servers" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "address" TEXT NOT NULL, "storage_key" TEXT NOT NULL, "country" TEXT NULL, "auth_method" INTEGER NOT NULL))"},
        {"common_ssh_keys",
         R"(CREATE TABLE "common_ssh_keys" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL UNIQUE, "remark" TEXT NULL))"},
        {"custom_route_modes",
         R"(CREATE TABLE "custom_route_modes" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL UNIQUE, "router_config" BLOB NOT NULL, "dns_rules" BLOB NOT NULL DEFAULT X''))"},
        {"handler_selectors",
         R"(CREATE TABLE "handler_selectors" ("name" TEXT NOT NULL, "config" BLOB NOT NULL, PRIMARY KEY(name)))"},
        {"selector_handler_relations",
         R"(CREATE TABLE "selector_handler_relations" ("selector_name" TEXT NOT NULL REFERENCES handler_selectors (name) ON DELETE CASCADE, "handler_id" INTEGER NOT NULL REFERENCES outbound_handlers (id) ON DELETE CASCADE, PRIMARY KEY(selector_name, handler_id)))"},
        {"selector_handler_group_relations",
         R"(CREATE TABLE "selector_handler_group_relations" ("selector_name" TEXT NOT NULL REFERENCES handler_selectors (name) ON DELETE CASCADE, "group_name" TEXT NOT NULL REFERENCES outbound_handler_groups (name) ON DELETE CASCADE, PRIMARY KEY(selector_name, group_name)))"},
        {"selector_subscription_relations",
         R"(CREATE TABLE "selector_subscription_relations" ("selector_name" TEXT NOT NULL REFERENCES handler_selectors (name) ON DELETE CASCADE, "subscription_id" INTEGER NOT NULL REFERENCES subscriptions (id) ON DELETE CASCADE, PRIMARY KEY(selector_name, subscription_id)))"},
        {"dns_servers",
         R"(CREATE TABLE "dns_servers" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL UNIQUE, "dns_server" BLOB NOT NULL))"},
    };
}

// The tables of `later` that existed then, with the statements that differed.
Tables earlier(const Tables& later, const QStringList& dropped, const QMap<QString, QString>& differing)
{
    // Filled in the order of later, so tables keep their creation order in every version, with a
    // referenced table ahead of those that refer to it.
    Tables tables;
    // A name in dropped is skipped even if it is also in differing. Otherwise differing supplies
    // the statement, and the newer one is the fallback. A key in differing that later doesn't
    // contain has no effect and raises no error, so a misspelt table name silently leaves the
    // newer statement in place, and a table that exists only in an older version can't be added
    // this way.
    for (const auto& [name, sql] : later) {
        if (!dropped.contains(name))
            tables.emplace_back(name, differing.value(name, sql));
    }
    return tables;
}

// Has every table of version 6, but without place_on_top in subscriptions and groups and without
// clash_rule_urls in the three kinds of set.
Tables version5()
{
    return earlier(
        version6(), {},
        {{"subscriptions",
          R"(CREATE TABLE "subscriptions" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "link" TEXT NOT NULL UNIQUE, "remaining_data" REAL NULL, "end_time" INTEGER NULL, "website" TEXT NOT NULL DEFAULT '', "description" TEXT NOT NULL DEFAULT '', "last_update" INTEGER NOT NULL, "last_success_update" INTEGER NOT NULL))"},
         {"outbound_handler_groups", R"(CREATE TABLE "outbound_handler_groups" ("name" TEXT NOT NULL, PRIMARY KEY(name)))"},
         {"atomic_domain_sets",
          R"(CREATE TABLE "atomic_domain_sets" ("name" TEXT NOT NULL, "geosite_config" BLOB NULL, "use_bloom_filter" INTEGER NOT NULL DEFAULT 0 CHECK ("use_bloom_filter" IN (0, 1)), PRIMARY KEY(name)))"},
         {"atomic_ip_sets",
          R"(CREATE TABLE "atomic_ip_sets" ("name" TEXT NOT NULL, "inverse" INTEGER NOT NULL DEFAULT 0 CHECK ("inverse" IN (0, 1)), "geo_ip_config" BLOB NULL, PRIMARY KEY(name)))"},
         {"app_sets", R"(CREATE TABLE "app_sets" ("name" TEXT NOT NULL, PRIMARY KEY(name)))"}});
}

// Besides lacking dns_servers, it has no opposite_name in great_domain_sets, and its route modes
// hold domain_sets_proxy_dns as required text where later versions have the dns_rules blob. What
// version5 leaves out is missing here too.
Tables version4()
{
    return earlier(
        version5(), {"dns_servers"},
        {{"great_domain_sets", R"(CREATE TABLE "great_domain_sets" ("name" TEXT NOT NULL, "set" BLOB NOT NULL, PRIMARY KEY(name)))"},
         {"custom_route_modes",
          R"(CREATE TABLE "custom_route_modes" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL UNIQUE, "router_config" BLOB NOT NULL, "domain_sets_proxy_dns" TEXT NOT NULL))"}});
}

// Drops only the three tables that link selectors to their members; handler_selectors itself is
// still there.
Tables version3()
{
    return earlier(version4(),
                   {"selector_handler_relations", "selector_handler_group_relations", "selector_subscription_relations"},
                   {});
}

// Here domains, apps and CIDRs don't belong to named sets but carry a flag, go_proxy or proxy. The
// entry alone is therefore unique, while later versions allow the same entry once per set. Of the
// 21 tables of version 6, one goes in version4, three in version3 and nine here, which leaves
// eight.
Tables version2()
{
    return earlier(
        version3(),
        {"outbound_handler_groups", "outbound_handler_group_relations", "atomic_domain_sets", "great_domain_sets",
         "atomic_ip_sets", "great_ip_sets", "app_sets", "custom_route_modes", "handler_selectors"},
        {{"subscriptions",
          R"(CREATE TABLE "subscriptions" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "link" TEXT NOT NULL UNIQUE, "remaining_data" REAL NULL, "end_time" INTEGER NULL, "website" TEXT NOT NULL DEFAULT '', "description" TEXT NOT NULL DEFAULT '', "last_update" INTEGER NOT NULL, "last_success_update" INTEGER NOT NULL, "enabled" INTEGER NOT NULL DEFAULT 1 CHECK ("enabled" IN (0, 1))))"},
         {"outbound_handlers",
          R"(CREATE TABLE "outbound_handlers" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "selected" INTEGER NOT NULL CHECK ("selected" IN (0, 1)), "enabled" INTEGER NOT NULL CHECK ("enabled" IN (0, 1)), "country_code" TEXT NOT NULL, "sni" TEXT NOT NULL, "speed" REAL NOT NULL DEFAULT 0.0, "ping" INTEGER NOT NULL DEFAULT 0, "speed1" REAL NOT NULL DEFAULT 0.0, "dspeed" REAL NOT NULL DEFAULT 0.0, "ok" INTEGER NOT NULL DEFAULT 0, "tcp_o_k" INTEGER NOT NULL DEFAULT 0, "db_cdn" INTEGER NULL, "server_ip" TEXT NOT NULL, "config" BLOB NOT NULL, "sub_id" INTEGER NULL REFERENCES subscriptions (id) ON DELETE CASCADE))"},
         {"geo_domains",
          R"(CREATE TABLE "geo_domains" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "go_proxy" INTEGER NOT NULL CHECK ("go_proxy" IN (0, 1)), "geo_domain" BLOB NOT NULL, UNIQUE(geo_domain)))"},
         {"apps",
          R"(CREATE TABLE "apps" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "proxy" INTEGER NOT NULL CHECK ("proxy" IN (0, 1)), "app_id" BLOB NOT NULL, "icon" BLOB NULL, UNIQUE(app_id)))"},
         {"cidrs",
          R"(CREATE TABLE "cidrs" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "proxy" INTEGER NOT NULL CHECK ("proxy" IN (0, 1)), "cidr" BLOB NOT NULL, UNIQUE(cidr)))"}});
}

// Compared with version 2, apps has no icon and ssh_servers still holds the login details in
// columns of its own. The flag in apps has to be repeated, because a replacement stands for the
// whole statement.
Tables version1()
{
    return earlier(
        version2(), {"common_ssh_keys"},
        {{"apps",
          R"(CREATE TABLE "apps" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "proxy" INTEGER NOT NULL CHECK ("proxy" IN (0, 1)), "app_id" BLOB NOT NULL, UNIQUE(app_id)))"},
         {"ssh_servers",
          R"(CREATE TABLE "ssh_servers" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "address" TEXT NOT NULL, "port" INTEGER NULL, "user" TEXT NULL, "password" TEXT NULL, "passphrase" TEXT NULL, "pub_key" TEXT NULL, "storage_key" TEXT NOT NULL, "country" TEXT NULL, "auth_method" INTEGER NOT NULL))"}});
}
}  // namespace

// Returns only the CREATE statements, in creation order; running them and setting the version
// number is left to createSchema.
QStringList schemaStatements(int version)
{
    Tables tables;
    switch (version) {
    case 1: tables = version1(); break;
    case 2: tables = version2(); break;
    case 3: tables = version3(); break;
    case 4: tables = version4(); break;
    case 5: tables = version5(); break;
    case 6: tables = version6(); break;
    // Thrown before any statement is returned, so createSchema leaves the database untouched for a
    // number outside 1 to 6.
    default: throw std::invalid_argument("no such schema version");
    }
    QStringList statements;
    for (const auto& [name, sql] : tables)
        statements << sql;
    return statements;
}

// Expects an empty database: the statements have no IF NOT EXISTS, so a table that is already
// there makes its CREATE fail.
void createSchema(TestDatabase& db, int version)
{
    for (const QString& sql : schemaStatements(version))
        db.exec(sql);
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

// Filled at program start by a function call, so static initialisers in other source files must
// not rely on it.
const QByteArray kIpv4Loopback = QByteArray::fromHex("7f000000");
// The 32 hex digits give 16 bytes, the length of an IPv6 address, against 4 bytes for the IPv4
// value above.
const QByteArray kIpv6Documentation = QByteArray::fromHex("20010db8000000000000000000000000");

// Works only on version 2 tables: version 1 has no icon in apps, and version 3 has no enabled or
// proxy columns. Ids are given explicitly and with gaps, so a migration that renumbers rows can be
// noticed. Each table gets two rows with contrasting values.
void fillVersion2(TestDatabase& db)
{
    // Comes before the handlers because one of them refers to subscription 3. The second row has
    // NULL in both nullable columns, empty texts and enabled 0, to cover the sparse case.
    db.exec(QStringLiteral(
        "INSERT INTO subscriptions (id, name, link, remaining_data, end_time, website, description, last_update, "
        "last_success_update, enabled) VALUES "
        "(3, 'Airport HK', 'https://sub.example.com/api/v1/client/subscribe?token=a1b2c3', 53.5, 1767225600, "
        "'https://example.com', 'monthly plan', 1765000000, 1764990000, 1), "
        "(7, 'Backup', 'https://backup.example.org/sub', NULL, NULL, '', '', 1765100000, 0, 0)"));
    // Handler 5 belongs to subscription 3, while handler 9 belongs to none and also has a NULL
    // db_cdn. The two placeholders are the config blobs, bound in row order.
    db.exec(QStringLiteral("INSERT INTO outbound_handlers (id, selected, enabled, country_code, sni, speed, ping, "
                           "speed1, dspeed, ok, tcp_o_k, db_cdn, server_ip, config, sub_id) VALUES "
                           "(5, 1, 1, 'HK', 'hk1.example.net', 12.5, 87, 3.0, 4.0, 1, 1, 0, '203.0.113.10', ?, 3), "
                           "(9, 0, 0, 'US', '', 0.0, 0, 0.0, 0.0, 0, 0, NULL, '', ?, NULL)"),
            {bytesOf(testing::vlessHandler("hk1.example.net", 443, "b831381d-6324-4d53-ad4f-8cda48b30811")),
             bytesOf(testing::vlessHandler("us.example.org", 8443, "0d9c7c7e-0a4b-4a52-9d52-3f7c7a7e2b11"))});
    // One row for each value of go_proxy, and a different match type in each.
    db.exec(QStringLiteral("INSERT INTO geo_domains (id, go_proxy, geo_domain) VALUES (11, 1, ?), (12, 0, ?)"),
            {bytesOf(testing::domain(zuel::common::geo::RootDomain, "google.com")),
             bytesOf(testing::domain(zuel::common::geo::Full, "www.baidu.com"))});
    // Three placeholders serve two rows: app id and icon for the first, only the app id for the
    // second, whose icon is a literal NULL. Reordering the list would put a blob in the wrong
    // column without an SQL error.
    db.exec(QStringLiteral("INSERT INTO apps (id, proxy, app_id, icon) VALUES (2, 1, ?, ?), (3, 0, ?, NULL)"),
            {bytesOf(testing::appId(zuel::Exact, "telegram.exe")), QByteArray::fromHex("89504e470d0a1a0a"),
             bytesOf(testing::appId(zuel::Prefix, "C:\\Program Files\\Tencent"))});
    // Covers both address lengths, with prefix 8 for the IPv4 entry and 32 for the IPv6 one, and
    // both values of the flag.
    db.exec(QStringLiteral("INSERT INTO cidrs (id, proxy, cidr) VALUES (20, 0, ?), (21, 1, ?)"),
            {bytesOf(testing::cidr(kIpv4Loopback, 8)), bytesOf(testing::cidr(kIpv6Documentation, 32))});
}

// The database must already have the tables of fromVersion, normally from createSchema. No default
// rows are inserted here, so entries moved into built-in sets may lack their parent row until
// insertDefaultData runs.
void upgrade(TestDatabase& db, int fromVersion)
{
    inUpgradeTransaction(db, [&] { migrateSchema(db.handle(), fromVersion); });
}

}  // namespace kaliro::store::testing
