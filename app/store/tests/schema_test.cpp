/*
 * Pins down the database layout and the rules that spread a change from one table to the tables
 * depending on it. One test lets the application create a real file and reads the layout back
 * through a separate SQLite connection, while the others check the table descriptions and cascade
 * rules in memory. Both expected lists are written by hand and ordered, so a schema change has to
 * be made here as well. The cascade rules mirror the ON DELETE and ON UPDATE clauses in the
 * expected SQL, and the two must change together.
 */
#include "app/store/tables.h"
#include "app/store/table_change.h"
#include "store_fixture.h"

#include <QFile>

namespace kaliro::store::testing {
namespace {

// The layout the core relies on, written out by hand: what SQLite keeps in
// sqlite_master must be exactly this, table by table, in creation order.
const char* const kExpectedTables[][2] = {
    {"subscriptions",
     R"(CREATE TABLE "subscriptions" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "link" TEXT NOT NULL UNIQUE, "remaining_data" REAL NULL, "end_time" INTEGER NULL, "website" TEXT NOT NULL DEFAULT '', "description" TEXT NOT NULL DEFAULT '', "last_update" INTEGER NOT NULL, "last_success_update" INTEGER NOT NULL, "place_on_top" INTEGER NOT NULL DEFAULT 0 CHECK ("place_on_top" IN (0, 1))))"},
    {"outbound_handlers",
     R"(CREATE TABLE "outbound_handlers" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "selected" INTEGER NOT NULL CHECK ("selected" IN (0, 1)), "country_code" TEXT NOT NULL, "sni" TEXT NOT NULL, "speed" REAL NOT NULL DEFAULT 0.0, "speed_test_time" INTEGER NOT NULL DEFAULT 0, "ping" INTEGER NOT NULL DEFAULT 0, "ping_test_time" INTEGER NOT NULL DEFAULT 0, "ok" INTEGER NOT NULL DEFAULT 0, "server_ip" TEXT NOT NULL, "config" BLOB NOT NULL, "support6" INTEGER NOT NULL DEFAULT 0, "support6_test_time" INTEGER NOT NULL DEFAULT 0, "sub_id" INTEGER NULL REFERENCES subscriptions (id) ON DELETE CASCADE))"},
    {"outbound_handler_groups",
     R"(CREATE TABLE "outbound_handler_groups" ("name" TEXT NOT NULL, "place_on_top" INTEGER NOT NULL DEFAULT 0 CHECK ("place_on_top" IN (0, 1)), PRIMARY KEY ("name")))"},
    {"outbound_handler_group_relations",
     R"(CREATE TABLE "outbound_handler_group_relations" ("group_name" TEXT NOT NULL REFERENCES outbound_handler_groups (name) ON DELETE CASCADE, "handler_id" INTEGER NOT NULL REFERENCES outbound_handlers (id) ON DELETE CASCADE, PRIMARY KEY ("group_name", "handler_id")))"},
    {"dns_records",
     R"(CREATE TABLE "dns_records" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "dns_record" BLOB NOT NULL))"},
    {"atomic_domain_sets",
     R"(CREATE TABLE "atomic_domain_sets" ("name" TEXT NOT NULL, "geosite_config" BLOB NULL, "use_bloom_filter" INTEGER NOT NULL DEFAULT 0 CHECK ("use_bloom_filter" IN (0, 1)), "clash_rule_urls" TEXT NULL, PRIMARY KEY ("name")))"},
    {"geo_domains",
     R"(CREATE TABLE "geo_domains" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "geo_domain" BLOB NOT NULL, "domain_set_name" TEXT NOT NULL REFERENCES atomic_domain_sets (name) ON UPDATE CASCADE ON DELETE CASCADE, UNIQUE ("geo_domain", "domain_set_name")))"},
    {"great_domain_sets",
     R"(CREATE TABLE "great_domain_sets" ("name" TEXT NOT NULL, "opposite_name" TEXT NULL, "set" BLOB NOT NULL, PRIMARY KEY ("name")))"},
    {"atomic_ip_sets",
     R"(CREATE TABLE "atomic_ip_sets" ("name" TEXT NOT NULL, "inverse" INTEGER NOT NULL DEFAULT 0 CHECK ("inverse" IN (0, 1)), "geo_ip_config" BLOB NULL, "clash_rule_urls" TEXT NULL, PRIMARY KEY ("name")))"},
    {"great_ip_sets",
     R"(CREATE TABLE "great_ip_sets" ("name" TEXT NOT NULL, "great_ip_set_config" BLOB NOT NULL, PRIMARY KEY ("name")))"},
    {"app_sets",
     R"(CREATE TABLE "app_sets" ("name" TEXT NOT NULL, "clash_rule_urls" TEXT NULL, PRIMARY KEY ("name")))"},
    {"apps",
     R"(CREATE TABLE "apps" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "app_set_name" TEXT NOT NULL REFERENCES app_sets (name) ON UPDATE CASCADE ON DELETE CASCADE, "app_id" BLOB NOT NULL, "icon" BLOB NULL, UNIQUE ("app_id", "app_set_name")))"},
    {"cidrs",
     R"(CREATE TABLE "cidrs" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "ip_set_name" TEXT NOT NULL REFERENCES atomic_ip_sets (name) ON UPDATE CASCADE ON DELETE CASCADE, "cidr" BLOB NOT NULL, UNIQUE ("cidr", "ip_set_name")))"},
    {"ssh_servers",
     R"(CREATE TABLE "ssh_servers" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL, "address" TEXT NOT NULL, "storage_key" TEXT NOT NULL, "country" TEXT NULL, "auth_method" INTEGER NOT NULL))"},
    {"common_ssh_keys",
     R"(CREATE TABLE "common_ssh_keys" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL UNIQUE, "remark" TEXT NULL))"},
    {"custom_route_modes",
     R"(CREATE TABLE "custom_route_modes" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL UNIQUE, "router_config" BLOB NOT NULL, "dns_rules" BLOB NOT NULL DEFAULT x''))"},
    {"handler_selectors",
     R"(CREATE TABLE "handler_selectors" ("name" TEXT NOT NULL, "config" BLOB NOT NULL, PRIMARY KEY ("name")))"},
    {"selector_handler_relations",
     R"(CREATE TABLE "selector_handler_relations" ("selector_name" TEXT NOT NULL REFERENCES handler_selectors (name) ON DELETE CASCADE, "handler_id" INTEGER NOT NULL REFERENCES outbound_handlers (id) ON DELETE CASCADE, PRIMARY KEY ("selector_name", "handler_id")))"},
    {"selector_handler_group_relations",
     R"(CREATE TABLE "selector_handler_group_relations" ("selector_name" TEXT NOT NULL REFERENCES handler_selectors (name) ON DELETE CASCADE, "group_name" TEXT NOT NULL REFERENCES outbound_handler_groups (name) ON DELETE CASCADE, PRIMARY KEY ("selector_name", "group_name")))"},
    {"selector_subscription_relations",
     R"(CREATE TABLE "selector_subscription_relations" ("selector_name" TEXT NOT NULL REFERENCES handler_selectors (name) ON DELETE CASCADE, "subscription_id" INTEGER NOT NULL REFERENCES subscriptions (id) ON DELETE CASCADE, PRIMARY KEY ("selector_name", "subscription_id")))"},
    {"dns_servers",
     R"(CREATE TABLE "dns_servers" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "name" TEXT NOT NULL UNIQUE, "dns_server" BLOB NOT NULL))"},
};

using SchemaTest = StoreTest;

// Satisfied when c.rowid is a valid expression. As a concept it can also assert that the member is
// missing, where naming it directly would simply not compile.
template <typename C>
concept HasRowid = requires(C c) { c.rowid; };

// The empty job comes first because db() creates the database on first use and get waits for the
// job. RawConnection may itself create a missing file, so without that step it would find an empty
// database with no tables.
TEST_F(SchemaTest, SqliteKeepsExactlyTheLayoutTheCoreExpectsInCreationOrder)
{
    get(db().run([](Connection&) {}));
    RawConnection raw(path());
    sqlite3_stmt* statement = nullptr;
    // SQLite adds sqlite_sequence by itself for AUTOINCREMENT columns, so it is left out, and the
    // type filter skips the indexes made for UNIQUE and primary keys. Ordering by rowid gives the
    // order of creation. The assertion stops the test before an unprepared statement is stepped.
    ASSERT_EQ(sqlite3_prepare_v2(raw.handle,
                                 "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY rowid",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    std::size_t index = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        // Fatal on purpose: with one table too many, the lines below would read past the end of
        // kExpectedTables.
        ASSERT_LT(index, std::size(kExpectedTables));
        // SQLite returns unsigned characters, hence the cast. EXPECT_STREQ compares the
        // characters, where EXPECT_EQ would compare two pointers.
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), kExpectedTables[index][0]);
        // SQLite keeps the column part of the statement as it was written, so spacing, quoting and
        // the order of columns and constraints all count, not just the meaning.
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), kExpectedTables[index][1]);
        ++index;
    }
    sqlite3_finalize(statement);
    // The loop only checks the tables it meets. With 20 of the 21 present and the last one
    // missing, every comparison in it would pass and only this count would fail.
    EXPECT_EQ(index, std::size(kExpectedTables));
    // A file whose version was not set reads 0, and the helper returns -1 if the query yields no
    // row, so neither can pass for 6. The fixture's migrateSchema hook does nothing and so does
    // not supply this number.
    EXPECT_EQ(raw.integer("PRAGMA user_version"), 6);
}

// An INTEGER PRIMARY KEY column is SQLite's own name for the rowid, so a companion with an id can
// already address it. Tables keyed by a name or by a pair of columns need the separate rowid
// field.
TEST(TableDescription, CompanionsAddressTheRowidExactlyWhenTheKeyIsNotAnId)
{
    static_assert(HasRowid<OutboundHandlerGroupsCompanion> && HasRowid<SelectorHandlerRelationsCompanion>);
    static_assert(!HasRowid<SubscriptionsCompanion> && !HasRowid<CommonSshKeysCompanion>);
    // The whole key list is compared, so a composite key such as group_name with handler_id counts
    // as not being an id.
    for (const TableDef* table : allTables())
        EXPECT_EQ(table->companionHasRowid(), table->keyColumns != QStringList{QStringLiteral("id")}) << table->name.toStdString();
}

TEST(TableDescription, RequiredColumnsAreTheOnesWithoutAnyDefault)
{
    QStringList required;
    for (const ColumnDef& c : SubscriptionsTable::def().columns)
        if (c.required)
            required << c.fieldName;
    // These are field names, not column names: lastUpdate stands for last_update. Missing from the
    // list are id, which SQLite assigns, the nullable remainingData and endTime, and the columns
    // with a default.
    EXPECT_EQ(required, (QStringList{"name", "link", "lastUpdate", "lastSuccessUpdate"}));
    required.clear();
    for (const ColumnDef& c : OutboundHandlersTable::def().columns)
        if (c.required)
            required << c.fieldName;
    // In the SQL above, selected, country_code, sni and server_ip are also NOT NULL without a
    // DEFAULT. They are not required here because the application fills them in, so a writer that
    // bypasses it has to supply them itself.
    EXPECT_EQ(required, QStringList{"config"});  // application defaults count as defaults
}

// The order follows the dependent tables as they are created, then their references from left to
// right, with delete before update. Only references with ON UPDATE CASCADE have an update rule:
// those of geo_domains, apps and cidrs.
TEST(CascadeRules, AreTheFifteenCascadingForeignKeysInTheirOrder)
{
    const QStringList expected{
        "subscriptions delete outbound_handlers",
        "outbound_handler_groups delete outbound_handler_group_relations",
        "outbound_handlers delete outbound_handler_group_relations",
        "atomic_domain_sets delete geo_domains",
        "atomic_domain_sets update geo_domains",
        "app_sets delete apps",
        "app_sets update apps",
        "atomic_ip_sets delete cidrs",
        "atomic_ip_sets update cidrs",
        "handler_selectors delete selector_handler_relations",
        "outbound_handlers delete selector_handler_relations",
        "handler_selectors delete selector_handler_group_relations",
        "outbound_handler_groups delete selector_handler_group_relations",
        "handler_selectors delete selector_subscription_relations",
        "subscriptions delete selector_subscription_relations",
    };
    QStringList actual;
    for (const CascadeRule& rule : cascadeRules()) {
        // A cascade passes on its own kind: deleting a parent deletes the dependent rows, and
        // renaming a parent updates them.
        EXPECT_EQ(rule.result.kind, rule.kind);
        actual << rule.sourceTable + (rule.kind == ChangeKind::delete_ ? " delete " : " update ") + rule.result.table;
    }
    EXPECT_EQ(actual, expected);
}

// Widening has to repeat until nothing new turns up. Deleting a subscription deletes its nodes by
// one rule, and only that added change triggers the rules for the two tables relating nodes to
// groups and selectors.
TEST(CascadeRules, WidenReportedChanges)
{
    using K = ChangeKind;
    // Sets are used because neither the order nor the repetition of changes matters, for instance
    // when two rules lead to the same table.
    struct Case {
        const char* name;
        QSet<TableChange> reported;
        QSet<TableChange> widened;
    };
    // A reported change stays in the result, and a rule adds to it only when table and kind both
    // match. No rule starts from an insert, and none from an update of subscriptions, so those
    // cases come back unchanged. A change without a kind matches the delete and the update rule
    // alike, which gives geo_domains two entries.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"subscription update stays alone", {{"subscriptions", K::update}}, {{"subscriptions", K::update}}},
        {"subscription delete reaches nodes and their relations",
         {{"subscriptions", K::delete_}},
         {{"subscriptions", K::delete_},
          {"outbound_handlers", K::delete_},
          {"selector_subscription_relations", K::delete_},
          {"outbound_handler_group_relations", K::delete_},
          {"selector_handler_relations", K::delete_}}},
        {"selector delete reaches its three relation tables",
         {{"handler_selectors", K::delete_}},
         {{"handler_selectors", K::delete_},
          {"selector_handler_relations", K::delete_},
          {"selector_handler_group_relations", K::delete_},
          {"selector_subscription_relations", K::delete_}}},
        {"ip set update renames cidrs", {{"atomic_ip_sets", K::update}}, {{"atomic_ip_sets", K::update}, {"cidrs", K::update}}},
        {"ip set insert adds nothing", {{"atomic_ip_sets", K::insert}}, {{"atomic_ip_sets", K::insert}}},
        {"change of any kind matches both rules",
         {{"atomic_domain_sets", std::nullopt}},
         {{"atomic_domain_sets", std::nullopt}, {"geo_domains", K::delete_}, {"geo_domains", K::update}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(widenChanges(c.reported), c.widened) << c.name;
}

}  // namespace
}  // namespace kaliro::store::testing
