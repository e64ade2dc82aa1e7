// How the version steps run: where they end, what they refuse, how a failure is
// undone, and what becomes of the secrets the first step drops.

#include "app/store/migrations/schema_migrations.h"
#include "app/store/migrations/tests/schema_fixtures.h"
#include "app/store/migrations/tests/test_database.h"
#include "app/store/migrations/tests/test_messages.h"
#include "app/store/store_error.h"
#include "tests/support/log_recorder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QStringList>

namespace kaliro::store {
namespace {
using testing::TestDatabase;
using testing::createSchema;
using testenv::LogRecorder;
using testing::fillVersion2;
using testing::upgrade;

// Builds the reference from the hand-written statements of version 6, never from the steps.
// tableDefinitions sorts the items of each table, so the map says which columns and constraints
// exist but not in which order.
QMap<QString, QStringList> version6Definitions()
{
    TestDatabase fresh;
    createSchema(fresh, 6);
    return fresh.tableDefinitions();
}

// The query has no filter on sql, so the automatic indexes SQLite makes for UNIQUE and PRIMARY KEY
// constraints are listed too. Only names are compared; ordering by name lets two lists be checked
// with a plain equality.
QStringList indexNames(TestDatabase& db)
{
    QStringList names;
    for (const QVariantList& row : db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name")))
        names << row.front().toString();
    return names;
}

// Upgrades a table-only file from each older version and compares it with a file created at
// version 6. No rows are involved here, so a failure points at the structure a step builds.
TEST(SchemaUpgrade, EveryEarlierVersionEndsWithTheVersion6Tables)
{
    const QMap<QString, QStringList> expected = version6Definitions();
    QStringList expectedIndexes;
    {
        TestDatabase fresh;
        createSchema(fresh, 6);
        expectedIndexes = indexNames(fresh);
    }
    for (int version = 1; version <= 5; ++version) {
        SCOPED_TRACE(version);
        TestDatabase db;
        createSchema(db, version);
        upgrade(db, version);

        EXPECT_EQ(db.userVersion(), 6);
        const QMap<QString, QStringList> actual = db.tableDefinitions();
        // The loop below walks the expected tables only, so a leftover table that a step forgot to
        // drop is caught by this comparison of the key lists.
        EXPECT_EQ(actual.keys(), expected.keys());
        for (const QString& table : expected.keys())
            EXPECT_EQ(actual.value(table), expected.value(table)) << table.toStdString();
        EXPECT_EQ(indexNames(db), expectedIndexes);
        // Only great_domain_sets keeps the order in which its columns were added.
        const QStringList greatDomainSetColumns =
            version <= 4 ? QStringList{"name", "set", "opposite_name"} : QStringList{"name", "opposite_name", "set"};
        // Column order needs its own check because the definitions are compared sorted. A file
        // from version 4 or earlier must end with opposite_name last, while one created at version
        // 5 has it between name and set.
        EXPECT_EQ(db.columnNames(QStringLiteral("great_domain_sets")), greatDomainSetColumns);
        EXPECT_EQ(db.columnNames(QStringLiteral("outbound_handlers")).size(), 14);
    }
}

// Both files have the version 6 tables and differ only in the stamped number. The dump begins with
// user_version, so rewriting 7 to 6 would fail the comparison just as a changed table would.
TEST(SchemaUpgrade, AFileAtTheCurrentVersionOrNewerRunsNoStep)
{
    for (int version : {6, 7}) {
        SCOPED_TRACE(version);
        TestDatabase db;
        createSchema(db, 6);
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        const QString before = db.dump();
        upgrade(db, version);
        EXPECT_EQ(db.dump(), before);
    }
}

// createSchema stamps the file as version 2, yet -1 or 0 is handed to the upgrade. The refusal
// must therefore come from the version passed in, which the message has to repeat.
TEST(SchemaUpgrade, AVersionWithoutAStepIsRefused)
{
    for (int version : {-1, 0}) {
        SCOPED_TRACE(version);
        TestDatabase db;
        createSchema(db, 2);
        try {
            upgrade(db, version);
            ADD_FAILURE() << "no error";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Unknown migration from %1").arg(version));
        }
    }
}

// Checks two preconditions of migrateSchema: the caller has opened a transaction, and foreign keys
// are off.
TEST(SchemaUpgrade, RefusesToRunWhereAFailureCouldNotBeUndoneOrWouldCascade)
{
    TestDatabase db;
    createSchema(db, 2);
    // Outside a transaction.
    EXPECT_THROW(migrateSchema(db.handle(), 2), StoreError);
    // With foreign keys on: dropping the node table would delete its dependents.
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    db.exec(QStringLiteral("BEGIN"));
    EXPECT_THROW(migrateSchema(db.handle(), 2), StoreError);
    db.exec(QStringLiteral("ROLLBACK"));
    // The rollback covers only the second call. Anything the first one had written outside a
    // transaction would still show here.
    EXPECT_EQ(db.userVersion(), 2);
}

// The argument is the version a file starts from. Starting at 2 or later skips the first step, so
// the answer must be false there.
TEST(SchemaUpgrade, OnlyTheFirstStepDropsSecrets)
{
    EXPECT_TRUE(upgradeDropsSecrets(1));
    for (int version = 2; version <= 5; ++version)
        EXPECT_FALSE(upgradeDropsSecrets(version)) << version;
}

// Runs the same upgrade twice, and the first pass proves that the byte search does find leftovers.
// Without it, the clean result of the second pass would mean little.
TEST(SchemaUpgrade, SshCredentialsOfAVersion1FileLeaveTheFileOnlyWithSecureDeleteAndVacuum)
{
    const QByteArray password = "correct-horse-battery-staple";
    const QByteArray passphrase = "passphrase-of-the-deploy-key";
    for (const bool secureDeleteAndVacuum : {false, true}) {
        SCOPED_TRACE(secureDeleteAndVacuum);
        TestDatabase db;
        createSchema(db, 1);
        for (int i = 0; i < 40; ++i)
            db.exec(QStringLiteral("INSERT INTO ssh_servers (name, address, user, password, passphrase, storage_key, "
                                   "auth_method) VALUES (?, ?, 'root', ?, ?, ?, 0)"),
                    {QStringLiteral("server %1").arg(i), QStringLiteral("198.51.100.%1").arg(i),
                     QString::fromLatin1(password), QString::fromLatin1(passphrase), QStringLiteral("ssh_server_%1").arg(i)});
        // Some builds of SQLite default to secure_delete on; the lifecycle asks for it.
        db.exec(QStringLiteral("PRAGMA secure_delete = %1").arg(secureDeleteAndVacuum ? "ON" : "OFF"));
        // secure_delete acts at the moment content is deleted, so it is set before the upgrade.
        // VACUUM cannot run inside a transaction and so follows once the upgrade has ended its
        // own.
        upgrade(db, 1);
        if (secureDeleteAndVacuum)
            db.exec(QStringLiteral("VACUUM"));
        db.close();

        const QByteArray file = db.fileBytes();
        // The storage key of the last of the 40 rows must survive. This also shows that the file
        // was really read, since fileBytes returns an empty array on failure and that would
        // satisfy a search for absent text.
        ASSERT_TRUE(file.contains("ssh_server_39"));
        // Without both, the dropped values stay readable in the file's free space.
        EXPECT_EQ(file.contains(password), !secureDeleteAndVacuum);
        EXPECT_EQ(file.contains(passphrase), !secureDeleteAndVacuum);
    }
}

TEST(SchemaUpgrade, AFailingStepUndoesTheWholeRun)
{
    struct Case {
        const char* name;
        int version;
        const char* damage;  // makes one stored value unreadable for a step
        // Read while the transaction is still open. The case that starts at version 3 expects 4:
        // the step from 3 to 4 finishes and raises the number, then the next step fails.
        int versionReachedBeforeTheFailure;
        const char* logged;  // the error the step logs, or nullptr
        const char* error;   // part of the error's text
    };
    // The ids in the UPDATE statements must exist in the rows of fillVersion2. An UPDATE that
    // matches nothing is no error in SQLite, so the steps would then run through and the case
    // would end in "no error".
    const Case cases[] = {
        {"node config", 2, "UPDATE outbound_handlers SET config = X'FFFF' WHERE id = 9", 2,
         "Error migrating outboundHandlers", "config of outbound handler 9 does not parse as zuel.OutboundHandlerConfig"},
        {"domain entry", 2, "UPDATE geo_domains SET geo_domain = X'FFFF' WHERE id = 12", 2, "Error migrating geoDomains",
         "does not parse as zuel.common.geo.Domain"},
        {"application", 2, "UPDATE apps SET app_id = X'0AFF' WHERE id = 3", 2, "Error migrating apps",
         "does not parse as zuel.AppId"},
        {"network", 2, "UPDATE cidrs SET cidr = X'FFFF' WHERE id = 21", 2, "Error migrating cidrs",
         "does not parse as zuel.common.geo.CIDR"},
        {"proxy DNS list that is an object", 3,
         "INSERT INTO custom_route_modes (name, router_config, domain_sets_proxy_dns) VALUES ('m', X'', '{\"a\":1}')", 4,
         nullptr, "domain_sets_proxy_dns of custom routing mode 1 is not a JSON array"},
        {"proxy DNS list that is no JSON", 4,
         "INSERT INTO custom_route_modes (name, router_config, domain_sets_proxy_dns) VALUES ('m', X'', 'GFW,CN')", 4,
         nullptr, "is not a JSON array"},
        {"great domain set", 4, "INSERT INTO great_domain_sets (name, \"set\") VALUES ('broken', X'FFFF')", 4, nullptr,
         "does not parse as zuel.GreatDomainSetConfig"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db;
        createSchema(db, c.version);
        if (c.version == 2)
            fillVersion2(db);
        db.exec(QString::fromUtf8(c.damage));
        // Taken after the damage, so the rollback has to bring back the damaged value as well.
        const QString before = db.dump();

        LogRecorder log;
        // The transaction is driven by hand because upgrade() rolls back by itself when a step
        // throws, and the version reached could no longer be read. user_version is part of the
        // transaction, so ROLLBACK resets it too.
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            migrateSchema(db.handle(), c.version);
            ADD_FAILURE() << "no error";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.error))) << e.message().toStdString();
        }
        EXPECT_EQ(db.userVersion(), c.versionReachedBeforeTheFailure);
        db.exec(QStringLiteral("ROLLBACK"));

        EXPECT_EQ(db.dump(), before);
        EXPECT_EQ(log.messages(LogLevel::error), c.logged ? QStringList{QString::fromUtf8(c.logged)} : QStringList{});
    }
}

}  // namespace
}  // namespace kaliro::store
