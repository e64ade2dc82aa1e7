// Old files opened the way the application opens them: through the store's
// database object, which runs the steps in its upgrade transaction and then the
// default rows.

#include "app/base/app_directories.h"
#include "app/store/init_database.h"
#include "app/store/migrations/tests/schema_fixtures.h"
#include "app/store/migrations/tests/test_database.h"
#include "app/store/migrations/tests/test_messages.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QDir>

namespace kaliro::store {
namespace {
using testing::TestDatabase;
using testing::bytesOf;

// Opens the file in `directory` through the store and lets the first statement run.
void openThroughTheStore(const QString& directory)
{
    // The store is given a directory, not a file, so these tests depend on TestDatabase using the
    // file name the store looks for. The directory must be set before the database object is
    // created.
    setAppSupportDirectory(directory);
    setAppCacheDirOverride(QDir::tempPath());
    {
        // The inner scope destroys the database object before the directories are reset and before
        // the caller opens the same file again.
        AppDatabase database(applicationOpenHooks());
        QFuture<void> opened = database.run([](Connection&) {});
        ASSERT_TRUE(testenv::waitFor(opened));
        // The wait above is the one that can time out. This call returns at once and rethrows an
        // exception the future holds, so an error while opening fails the test instead of passing
        // unseen.
        opened.waitForFinished();
    }
    // Both settings outlive this function, so they are cleared to keep one test's directory from
    // reaching the next.
    setAppSupportDirectory({});
    setAppCacheDirOverride({});
}

// A version-1 file with what a user of that release had in it.
void fillVersion1(TestDatabase& db)
{
    // The subscription goes in first because node 4 refers to it through sub_id 2.
    db.exec(QStringLiteral("INSERT INTO subscriptions (id, name, link, last_update, last_success_update, enabled) VALUES "
                           "(2, 'Airport', 'https://sub.example.com/api/v1/client/subscribe?token=9f8e7d', 1765000000, "
                           "1765000000, 1)"));
    // Node 4 is selected and belongs to the subscription; node 6 is unselected and has a NULL
    // sub_id. The test follows both through the upgrade.
    db.exec(QStringLiteral("INSERT INTO outbound_handlers (id, selected, enabled, country_code, sni, server_ip, config, "
                           "sub_id) VALUES (4, 1, 1, 'JP', 'jp.example.net', '203.0.113.20', ?, 2), "
                           "(6, 0, 1, '', '', '', ?, NULL)"),
            {bytesOf(testing::vlessHandler("jp.example.net", 443, "5f0c0a4e-7d4b-4b8e-9a51-2a1d0f6c9e33")),
             bytesOf(testing::vlessHandler("198.51.100.8", 10086, "e3a1b2c4-1111-4c2d-8e9f-0a1b2c3d4e5f"))});
    db.exec(QStringLiteral("INSERT INTO geo_domains (go_proxy, geo_domain) VALUES (1, ?), (0, ?)"),
            {bytesOf(testing::domain(zuel::common::geo::RootDomain, "youtube.com")),
             bytesOf(testing::domain(zuel::common::geo::RootDomain, "qq.com"))});
    db.exec(QStringLiteral("INSERT INTO apps (proxy, app_id) VALUES (1, ?)"),
            {bytesOf(testing::appId(zuel::Exact, "discord.exe"))});
    db.exec(QStringLiteral("INSERT INTO cidrs (proxy, cidr) VALUES (0, ?)"),
            {bytesOf(testing::cidr(QByteArray::fromHex("0a000000"), 8))});
    // The password is distinctive so that it can be searched for in the raw bytes of the upgraded
    // file.
    db.exec(QStringLiteral("INSERT INTO ssh_servers (name, address, port, user, password, storage_key, auth_method) "
                           "VALUES ('Seoul', '192.0.2.44', 22, 'root', 'Seoul-root-password-1', 'ssh_server_1', 0)"));
}

// Follows one filled file through the whole opening and compares it with a file the store made
// from nothing: first the structure, then the default rows, then the user's own rows.
TEST(StoreUpgrade, AVersion1FileOpensWithTheTablesOfANewFileItsRowsAndTheDefaultRows)
{
    // No statement has run on this database, so the store finds it empty and creates everything.
    // That makes it the reference for a new file.
    TestDatabase created;
    created.close();
    openThroughTheStore(created.directory());
    created.reopen();

    TestDatabase old;
    createSchema(old, 1);
    fillVersion1(old);
    old.close();
    openThroughTheStore(old.directory());
    // Read before the test connects again, so these are the bytes as the store left them.
    const QByteArray file = old.fileBytes();
    old.reopen();

    EXPECT_EQ(old.userVersion(), 6);
    EXPECT_EQ(old.tableStructure(), created.tableStructure());
    EXPECT_TRUE(old.rows(QStringLiteral("PRAGMA foreign_key_check")).empty());
    // fillVersion1 writes to none of these tables. Equal counts show that the upgrade and the
    // default rows together neither leave a default out nor insert one twice.
    for (const char* table : {"outbound_handler_groups", "atomic_domain_sets", "atomic_ip_sets", "great_domain_sets",
                              "great_ip_sets", "app_sets", "handler_selectors"}) {
        const QString count = QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table));
        EXPECT_EQ(old.value(count), created.value(count)) << table;
    }

    const auto nodes = old.rows(QStringLiteral("SELECT id, selected, sub_id, config FROM outbound_handlers ORDER BY id"));
    ASSERT_EQ(nodes.size(), 2u);
    // Node 4 was stored with selected = 1 and must come out with 0, while its id and its
    // subscription stay. The NULL sub_id of node 6 reads back as an invalid QVariant.
    EXPECT_EQ(nodes[0].mid(0, 3), (QVariantList{qint64(4), qint64(0), qint64(2)}));
    EXPECT_EQ(testing::parsed<zuel::HandlerConfig>(nodes[0].at(3)).outbound().address(), "jp.example.net");
    EXPECT_EQ(nodes[1].mid(0, 3), (QVariantList{qint64(6), qint64(0), QVariant()}));
    // The old flag becomes a set name: go_proxy 1 on the first row gives 自定义代理, and 0 on the
    // second gives 自定义直连. The apps and cidrs rows below are checked the same way.
    EXPECT_EQ(old.rows(QStringLiteral("SELECT domain_set_name FROM geo_domains ORDER BY id")),
              (std::vector<QVariantList>{{"自定义代理"}, {"自定义直连"}}));
    EXPECT_EQ(old.value(QStringLiteral("SELECT app_set_name FROM apps")), QVariant(QStringLiteral("代理")));
    EXPECT_EQ(old.value(QStringLiteral("SELECT ip_set_name FROM cidrs")), QVariant(QStringLiteral("自定义直连")));
    EXPECT_EQ(old.rows(QStringLiteral("SELECT name, address, storage_key FROM ssh_servers")),
              (std::vector<QVariantList>{{"Seoul", "192.0.2.44", "ssh_server_1"}}));
    EXPECT_FALSE(file.contains("Seoul-root-password-1"));
}

// These files have tables but no rows, so only the structure is compared. Version 1 is left to the
// test above.
TEST(StoreUpgrade, EveryLaterVersionOpensWithTheTablesOfANewFile)
{
    TestDatabase created;
    created.close();
    openThroughTheStore(created.directory());
    created.reopen();
    const QMap<QString, QStringList> expected = created.tableStructure();

    for (int version = 2; version <= 5; ++version) {
        SCOPED_TRACE(version);
        TestDatabase old;
        createSchema(old, version);
        old.close();
        openThroughTheStore(old.directory());
        old.reopen();
        EXPECT_EQ(old.userVersion(), 6);
        EXPECT_EQ(old.tableStructure(), expected);
    }
}

// Finds the indexes by the end of their SQL text, so an index over handler_id and a further column
// does not match. Automatic indexes have no SQL text and drop out as well.
QStringList nodeColumnIndexes(TestDatabase& db)
{
    QStringList names;
    for (const QVariantList& row : db.rows(QStringLiteral("SELECT tbl_name || '(' || name || ')' FROM sqlite_master "
                                                          "WHERE type = 'index' AND sql LIKE '%(\"handler_id\")' ORDER BY 1")))
        names << row.front().toString();
    return names;
}

// Every row of every table, in rowid order.
QMap<QString, std::vector<QVariantList>> everyRow(TestDatabase& db)
{
    QMap<QString, std::vector<QVariantList>> tables;
    // Internal tables are not filtered out, so the AUTOINCREMENT counters in sqlite_sequence are
    // compared too where that table exists. Ordering by rowid requires that no table is declared
    // WITHOUT ROWID.
    for (const QVariantList& table : db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")))
        tables.insert(table.front().toString(), db.rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table.front().toString())));
    return tables;
}

TEST(StoreUpgrade, AFileOfEveryVersionOpensWithTheIndexesOfTheNodeColumns)
{
    const QStringList expected{
        QStringLiteral("outbound_handler_group_relations(outbound_handler_group_relations_handler_id)"),
        QStringLiteral("selector_handler_relations(selector_handler_relations_handler_id)")};
    for (int version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        TestDatabase old;
        // Version 0 stands for a file without tables, which the store has to create rather than
        // upgrade.
        if (version > 0)
            createSchema(old, version);
        old.close();
        openThroughTheStore(old.directory());
        old.reopen();
        EXPECT_EQ(old.userVersion(), 6);
        EXPECT_EQ(nodeColumnIndexes(old), expected);
    }

    // A file of the current version as earlier builds left it, without the indexes:
    // they are added, and nothing else changes.
    TestDatabase current;
    current.close();
    openThroughTheStore(current.directory());
    current.reopen();
    current.exec(QStringLiteral("DROP INDEX outbound_handler_group_relations_handler_id"));
    current.exec(QStringLiteral("DROP INDEX selector_handler_relations_handler_id"));
    // The relation below names this node, so the group relation table has an entry when its index
    // is built again.
    current.exec(QStringLiteral("INSERT INTO outbound_handlers (id, selected, country_code, sni, server_ip, config) VALUES (7, 0, 'JP', '', '', ?)"),
                 {bytesOf(testing::vlessHandler("jp.example.net", 443, "5f0c0a4e-7d4b-4b8e-9a51-2a1d0f6c9e33"))});
    current.exec(QStringLiteral("INSERT INTO outbound_handler_group_relations (group_name, handler_id) VALUES ('default', 7)"));
    // Taken after the indexes are dropped and the rows added. Equality at the end therefore also
    // shows that a second opening does not insert the default rows again.
    const auto rows = everyRow(current);
    current.close();
    openThroughTheStore(current.directory());
    current.reopen();
    EXPECT_EQ(current.userVersion(), 6);
    EXPECT_EQ(nodeColumnIndexes(current), expected);
    EXPECT_EQ(everyRow(current), rows);
}

}  // namespace
}  // namespace kaliro::store
