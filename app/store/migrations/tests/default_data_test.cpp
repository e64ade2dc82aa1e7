/*
 * Runs insertDefaultData against real SQLite databases and checks the built-in rows it writes,
 * what a second run does to rows the user edited, and how it behaves after a failure or an
 * upgrade. Most tests share a fixture that creates the version 6 schema and points the app support
 * directory at the database's folder, because the geo file paths stored in the rows are built from
 * it. Expected protobuf blobs are built as messages and compared as debug text with the parsed
 * column. The upgrade test stands apart: it makes one database per old version and must migrate
 * before inserting.
 */
#include "app/base/app_directories.h"
#include "app/store/migrations/default_data.h"
#include "app/store/migrations/schema_migrations.h"
#include "app/store/migrations/tests/schema_fixtures.h"
#include "app/store/migrations/tests/test_database.h"
#include "app/store/migrations/tests/test_messages.h"
#include "app/store/store_error.h"

#include "zuel/selector.pb.h"

#include <gtest/gtest.h>

#include <QDir>

#include <initializer_list>

namespace kaliro::store {
namespace {
using testing::TestDatabase;
using testing::parsed;

// The codes are added in argument order and repeated fields print in that order, so a comparison
// with this text also checks the order of the stored codes. With no attributes the field is left
// out of the text.
std::string geositeText(const std::string& path, std::initializer_list<const char*> codes,
                        std::initializer_list<const char*> attributes = {})
{
    zuel::GeositeConfig config;
    for (const char* code : codes)
        config.add_codes(code);
    for (const char* attribute : attributes)
        config.add_attributes(attribute);
    config.set_filepath(path);
    return config.ShortDebugString();
}

// Takes no attributes, unlike geositeText; the order of the codes counts here too.
std::string geoipText(const std::string& path, std::initializer_list<const char*> codes)
{
    zuel::GeoIPConfig config;
    config.set_filepath(path);
    for (const char* code : codes)
        config.add_codes(code);
    return config.ShortDebugString();
}

// inNames and exNames stay in the given order, so a stored set with the same members in another
// order fails the comparison.
std::string greatSetText(const char* name, const char* oppositeName, std::initializer_list<const char*> inNames,
                         std::initializer_list<const char*> exNames)
{
    zuel::GreatDomainSetConfig set;
    set.set_name(name);
    set.set_oppositename(oppositeName);
    for (const char* n : inNames)
        set.add_innames(n);
    for (const char* n : exNames)
        set.add_exnames(n);
    return set.ShortDebugString();
}

// The IP counterpart of greatSetText, without an opposite name.
std::string greatIpSetText(const char* name, std::initializer_list<const char*> inNames,
                           std::initializer_list<const char*> exNames)
{
    zuel::GreatIPSetConfig set;
    set.set_name(name);
    for (const char* n : inNames)
        set.add_innames(n);
    for (const char* n : exNames)
        set.add_exnames(n);
    return set.ShortDebugString();
}

// An SQL NULL becomes the word NULL, while a blob holding an empty message gives empty text, so
// the two cases can't be confused in a comparison. Message has to be the type the column was
// written with.
template <typename Message>
std::string textOfBlob(const QVariant& blob)
{
    return blob.isValid() ? parsed<Message>(blob).ShortDebugString() : std::string("NULL");
}

class DefaultData : public ::testing::Test {
protected:
    // Both steps have to come before insertDefaultData: it needs the tables to write to and the
    // directory to build the geo file paths.
    void SetUp() override
    {
        createSchema(m_db, 6);
        setAppSupportDirectory(m_db.directory());
    }
    // The directory is set through a free function and outlives the fixture, so it is cleared
    // here; otherwise the next test would start with the folder of a database that is gone.
    void TearDown() override { setAppSupportDirectory({}); }

    // Has to give the same path text that insertDefaultData stores, since the path is part of the
    // compared message.
    std::string geositePath() const
    {
        return QDir(m_db.directory()).filePath(QStringLiteral("geosite_simplified.dat")).toStdString();
    }
    std::string geoipPath() const
    {
        return QDir(m_db.directory()).filePath(QStringLiteral("geoip_simplified.dat")).toStdString();
    }
    std::vector<QVariantList> rows(const char* sql) { return m_db.rows(QString::fromUtf8(sql)); }
    // Adds up the seven tables that receive default rows. A full set gives 1 group + 6 domain sets
    // + 5 IP sets + 3 great domain sets + 3 great IP sets + 2 app sets + 1 selector = 21. A
    // built-in row added or removed changes this sum and the numbers expected in the tests.
    int rowCount()
    {
        int count = 0;
        // A table name can't be bound as an SQL parameter, so it is put into the statement text;
        // the names come from this fixed list.
        for (const char* table : {"outbound_handler_groups", "atomic_domain_sets", "atomic_ip_sets", "great_domain_sets",
                                  "great_ip_sets", "app_sets", "handler_selectors"})
            count += m_db.value(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
        return count;
    }

    TestDatabase m_db;
};

TEST_F(DefaultData, ANewFileGetsEveryBuiltInRowInItsOrder)
{
    // The tables are empty at this point, so this is the case of a newly created file.
    insertDefaultData(m_db.handle());
    EXPECT_EQ(rowCount(), 21);

    EXPECT_EQ(rows("SELECT * FROM outbound_handler_groups"), (std::vector<QVariantList>{{"default", qint64(0)}}));

    // The second field holds the expected debug text of the blob, or NULL where the row has no geo
    // configuration, matching what textOfBlob returns.
    struct DomainSet {
        const char* name;
        std::string geosite;
    };
    const DomainSet domainSets[] = {
        {"自定义直连", "NULL"},
        {"自定义代理", "NULL"},
        {"GFW", geositeText(geositePath(), {"gfw"})},
        {"CN", geositeText(geositePath(), {"cn", "apple-cn", "tld-cn"})},
        {"CN游戏", geositeText(geositePath(), {"category-games"}, {"cn"})},
        {"私有", geositeText(geositePath(), {"private"})},
    };
    // The primary key of these tables is the name, so the order of insertion is visible only
    // through the implicit rowid.
    const auto storedDomainSets =
        rows("SELECT name, geosite_config, use_bloom_filter, clash_rule_urls FROM atomic_domain_sets ORDER BY rowid");
    // The loop indexes the expected array by the stored row count, so a mismatch has to end the
    // test here and not read past the end.
    ASSERT_EQ(storedDomainSets.size(), std::size(domainSets));
    for (std::size_t i = 0; i < storedDomainSets.size(); ++i) {
        SCOPED_TRACE(domainSets[i].name);
        EXPECT_EQ(storedDomainSets[i].at(0).toString(), QString::fromUtf8(domainSets[i].name));
        EXPECT_EQ(textOfBlob<zuel::GeositeConfig>(storedDomainSets[i].at(1)), domainSets[i].geosite);
        EXPECT_EQ(storedDomainSets[i].at(2), QVariant(qint64(0)));
        // An invalid QVariant means SQL NULL: a built-in set starts without rule URLs, which
        // differs from an empty list such as '[]'.
        EXPECT_FALSE(storedDomainSets[i].at(3).isValid());
    }

    // Reuses DomainSet for the IP sets, so its geosite field holds GeoIPConfig text here. There
    // are five rows, as no IP set matches the games domain set.
    const DomainSet ipSets[] = {
        {"自定义直连", "NULL"},
        {"自定义代理", "NULL"},
        {"GFW", geoipText(geoipPath(), {"telegram", "google", "facebook", "twitter", "tor"})},
        {"CN", geoipText(geoipPath(), {"cn"})},
        {"私有", geoipText(geoipPath(), {"private"})},
    };
    const auto storedIpSets = rows("SELECT name, geo_ip_config, inverse, clash_rule_urls FROM atomic_ip_sets ORDER BY rowid");
    ASSERT_EQ(storedIpSets.size(), std::size(ipSets));
    for (std::size_t i = 0; i < storedIpSets.size(); ++i) {
        SCOPED_TRACE(ipSets[i].name);
        EXPECT_EQ(storedIpSets[i].at(0).toString(), QString::fromUtf8(ipSets[i].name));
        EXPECT_EQ(textOfBlob<zuel::GeoIPConfig>(storedIpSets[i].at(1)), ipSets[i].geosite);
        EXPECT_EQ(storedIpSets[i].at(2), QVariant(qint64(0)));
        EXPECT_FALSE(storedIpSets[i].at(3).isValid());
    }

    // The column is named set, an SQL keyword, and has to be quoted in the query.
    const auto greatDomainSets = rows("SELECT name, opposite_name, \"set\" FROM great_domain_sets ORDER BY rowid");
    ASSERT_EQ(greatDomainSets.size(), 3u);
    // The first two columns are compared as plain values and the blob separately as text, so a
    // failure shows which message field differs. The name and opposite name are stored twice, in
    // columns and inside the message, and both copies are checked.
    EXPECT_EQ(greatDomainSets[0].mid(0, 2), (QVariantList{"黑名单代理", "黑名单直连"}));
    EXPECT_EQ(textOfBlob<zuel::GreatDomainSetConfig>(greatDomainSets[0].at(2)),
              greatSetText("黑名单代理", "黑名单直连", {"GFW", "自定义代理"}, {"自定义直连"}));
    EXPECT_EQ(greatDomainSets[1].mid(0, 2), (QVariantList{"白名单直连", "白名单代理"}));
    EXPECT_EQ(textOfBlob<zuel::GreatDomainSetConfig>(greatDomainSets[1].at(2)),
              greatSetText("白名单直连", "白名单代理", {"私有", "CN", "CN游戏", "自定义直连"}, {"自定义代理"}));
    EXPECT_EQ(greatDomainSets[2].mid(0, 2), (QVariantList{"全局直连", "全局代理"}));
    EXPECT_EQ(textOfBlob<zuel::GreatDomainSetConfig>(greatDomainSets[2].at(2)),
              greatSetText("全局直连", "全局代理", {"私有", "自定义直连"}, {"自定义代理"}));

    // These rows carry the same three names in the same order as the great domain sets, but the
    // table has no opposite name column.
    const auto greatIpSets = rows("SELECT name, great_ip_set_config FROM great_ip_sets ORDER BY rowid");
    ASSERT_EQ(greatIpSets.size(), 3u);
    EXPECT_EQ(greatIpSets[0].at(0).toString(), QStringLiteral("黑名单代理"));
    EXPECT_EQ(textOfBlob<zuel::GreatIPSetConfig>(greatIpSets[0].at(1)),
              greatIpSetText("黑名单代理", {"GFW", "自定义代理"}, {"自定义直连"}));
    EXPECT_EQ(greatIpSets[1].at(0).toString(), QStringLiteral("白名单直连"));
    EXPECT_EQ(textOfBlob<zuel::GreatIPSetConfig>(greatIpSets[1].at(1)),
              greatIpSetText("白名单直连", {"CN", "私有", "自定义直连"}, {"自定义代理"}));
    EXPECT_EQ(greatIpSets[2].at(0).toString(), QStringLiteral("全局直连"));
    EXPECT_EQ(textOfBlob<zuel::GreatIPSetConfig>(greatIpSets[2].at(1)),
              greatIpSetText("全局直连", {"私有", "自定义直连"}, {"自定义代理"}));

    EXPECT_EQ(rows("SELECT * FROM app_sets ORDER BY rowid"),
              (std::vector<QVariantList>{{"代理", QVariant()}, {"直连", QVariant()}}));

    const auto selectors = rows("SELECT name, config FROM handler_selectors");
    ASSERT_EQ(selectors.size(), 1u);
    EXPECT_EQ(selectors[0].at(0).toString(), QStringLiteral("代理"));
    // The filter is a submessage; mutable_filter creates it, so the expected text contains a
    // filter with its all flag set.
    zuel::SelectorConfig selector;
    selector.mutable_filter()->set_all(true);
    selector.set_strategy(zuel::LEAST_PING);
    selector.set_balancestrategy(zuel::MEMORY);
    EXPECT_EQ(textOfBlob<zuel::SelectorConfig>(selectors[0].at(1)), selector.ShortDebugString());
}

// What a user changed in a built-in row, and what the next opening leaves of it.
TEST_F(DefaultData, EachModeDecidesWhatSurvivesTheNextOpening)
{
    // Says which of two recorded values must be found after the second run: kept means the edited
    // one, restored the built-in one.
    enum Outcome { kept, restored };
    struct Case {
        const char* edit;
        const char* read;  // every column that the edit changed, as SQL literals
        Outcome outcome;
    };
    // Edits run one after another on the same database, so no two cases may touch the same column
    // of the same row. The two cases for 私有 are possible because one changes only geosite_config
    // and the other only the two remaining columns. The reads use quote() because joining a bare
    // NULL with || would make the whole result NULL; the untouched 自定义直连 domain set reads as
    // 0NULL, and after its edit as 1'[]'.
    const Case cases[] = {
        // ignore: the user's from the first opening on.
        {"UPDATE outbound_handler_groups SET place_on_top = 1 WHERE name = 'default'",
         "SELECT quote(place_on_top) FROM outbound_handler_groups WHERE name = 'default'", kept},
        {"UPDATE atomic_domain_sets SET use_bloom_filter = 1, clash_rule_urls = '[]' WHERE name = '自定义直连'",
         "SELECT quote(use_bloom_filter) || quote(clash_rule_urls) FROM atomic_domain_sets WHERE name = '自定义直连'", kept},
        {"UPDATE atomic_domain_sets SET geosite_config = X'0a0474657374' WHERE name = 'GFW'",
         "SELECT quote(geosite_config) FROM atomic_domain_sets WHERE name = 'GFW'", kept},
        {"UPDATE handler_selectors SET config = X'0a0474657374' WHERE name = '代理'",
         "SELECT quote(config) FROM handler_selectors WHERE name = '代理'", kept},
        // replace: every column back to the built-in value or its default.
        {"UPDATE atomic_domain_sets SET use_bloom_filter = 1, clash_rule_urls = '[\"https://r.example/cn.yaml\"]', "
         "geosite_config = X'0a00' WHERE name = 'CN'",
         "SELECT quote(use_bloom_filter) || quote(clash_rule_urls) || quote(geosite_config) FROM atomic_domain_sets "
         "WHERE name = 'CN'",
         restored},
        {"UPDATE atomic_domain_sets SET use_bloom_filter = 1, clash_rule_urls = '[]', geosite_config = NULL "
         "WHERE name = 'CN游戏'",
         "SELECT quote(use_bloom_filter) || quote(clash_rule_urls) || quote(geosite_config) FROM atomic_domain_sets "
         "WHERE name = 'CN游戏'",
         restored},
        {"UPDATE atomic_ip_sets SET inverse = 1, geo_ip_config = X'0a00', clash_rule_urls = '[]' WHERE name = '自定义直连'",
         "SELECT quote(inverse) || quote(geo_ip_config) || quote(clash_rule_urls) FROM atomic_ip_sets "
         "WHERE name = '自定义直连'",
         restored},
        {"UPDATE atomic_ip_sets SET inverse = 1, geo_ip_config = NULL, clash_rule_urls = '[]' WHERE name = 'GFW'",
         "SELECT quote(inverse) || quote(geo_ip_config) || quote(clash_rule_urls) FROM atomic_ip_sets WHERE name = 'GFW'",
         restored},
        {"UPDATE great_domain_sets SET opposite_name = NULL, \"set\" = X'' WHERE name = '全局直连'",
         "SELECT quote(opposite_name) || quote(\"set\") FROM great_domain_sets WHERE name = '全局直连'", restored},
        {"UPDATE great_ip_sets SET great_ip_set_config = X'' WHERE name = '白名单直连'",
         "SELECT quote(great_ip_set_config) FROM great_ip_sets WHERE name = '白名单直连'", restored},
        {"UPDATE app_sets SET clash_rule_urls = '[\"https://r.example/apps.yaml\"]' WHERE name = '代理'",
         "SELECT quote(clash_rule_urls) FROM app_sets WHERE name = '代理'", restored},
        // upsert: its geosite list comes back, the user's other columns stay.
        {"UPDATE atomic_domain_sets SET geosite_config = X'' WHERE name = '私有'",
         "SELECT quote(geosite_config) FROM atomic_domain_sets WHERE name = '私有'", restored},
        {"UPDATE atomic_domain_sets SET use_bloom_filter = 1, clash_rule_urls = '[\"https://r.example/lan.yaml\"]' "
         "WHERE name = '私有'",
         "SELECT quote(use_bloom_filter) || quote(clash_rule_urls) FROM atomic_domain_sets WHERE name = '私有'", kept},
    };
    insertDefaultData(m_db.handle());
    // Both vectors run parallel to cases: entry i belongs to case i.
    std::vector<QVariant> builtIn;
    std::vector<QVariant> edited;
    for (const Case& c : cases) {
        // The built-in value is read from the database just before its edit, so the expected
        // values need no second copy here.
        builtIn.push_back(m_db.value(QString::fromUtf8(c.read)));
        m_db.exec(QString::fromUtf8(c.edit));
        edited.push_back(m_db.value(QString::fromUtf8(c.read)));
        // An edit that matched no row or changed nothing would leave both values equal, and the
        // later check would then pass for kept and restored alike.
        ASSERT_NE(edited.back(), builtIn.back()) << c.edit;
    }
    // Runs only after all edits are in, as the next opening of the file would meet them together.
    insertDefaultData(m_db.handle());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].edit);
        EXPECT_EQ(m_db.value(QString::fromUtf8(cases[i].read)), cases[i].outcome == kept ? edited[i] : builtIn[i]);
    }
    // The repeated run must neither duplicate a built-in row nor lose one.
    EXPECT_EQ(rowCount(), 21);
}

TEST_F(DefaultData, RewritingABuiltInSetKeepsItsPlaceAndItsMembersEvenWithForeignKeysOn)
{
    insertDefaultData(m_db.handle());
    // Gives one text of name:rowid pairs over five tables. If a set were deleted and inserted
    // again it would get a new rowid: CN, the fourth of six domain sets, would move from 4 to 7
    // and change the text.
    const QString rowids = QStringLiteral(
        "SELECT group_concat(name || ':' || rowid) FROM (SELECT name, rowid FROM atomic_domain_sets UNION ALL "
        "SELECT name, rowid FROM atomic_ip_sets UNION ALL SELECT name, rowid FROM great_domain_sets UNION ALL "
        "SELECT name, rowid FROM great_ip_sets UNION ALL SELECT name, rowid FROM app_sets)");
    const QVariant placesBefore = m_db.value(rowids);
    // This entry and the next two each hang on a set whose row the second run rewrites, so a
    // deleted parent would take them along through ON DELETE CASCADE.
    m_db.exec(QStringLiteral("INSERT INTO cidrs (ip_set_name, cidr) VALUES ('自定义直连', ?)"),
              {testing::bytesOf(testing::cidr(QByteArray::fromHex("c0a80000"), 16))});
    m_db.exec(QStringLiteral("INSERT INTO apps (app_set_name, app_id) VALUES ('代理', ?)"),
              {testing::bytesOf(testing::appId(zuel::Exact, "telegram.exe"))});
    m_db.exec(QStringLiteral("INSERT INTO geo_domains (domain_set_name, geo_domain) VALUES ('CN', ?)"),
              {testing::bytesOf(testing::domain(zuel::common::geo::RootDomain, "baidu.com"))});

    // SQLite's REPLACE would delete these through the cascades; the upsert leaves them.
    m_db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    insertDefaultData(m_db.handle());

    EXPECT_EQ(m_db.value(rowids), placesBefore);
    // One entry was added per table, so a count of 0 means that its parent was deleted on the way.
    EXPECT_EQ(m_db.value(QStringLiteral("SELECT count(*) FROM cidrs")).toInt(), 1);
    EXPECT_EQ(m_db.value(QStringLiteral("SELECT count(*) FROM apps")).toInt(), 1);
    EXPECT_EQ(m_db.value(QStringLiteral("SELECT count(*) FROM geo_domains")).toInt(), 1);
}

TEST_F(DefaultData, WithoutTheGeoFileLocationTheRowsBeforeStayWrittenAndARetryCompletesThem)
{
    // Undoes what SetUp did, so the call below has no directory for the geo file paths.
    setAppSupportDirectory({});
    try {
        insertDefaultData(m_db.handle());
        // Reached only if nothing was thrown, which has to count as a failure.
        ADD_FAILURE() << "no error";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("geosite"))) << e.message().toStdString();
    }
    // The group 'default' and the first two domain sets need no geo file. The third set, GFW, is
    // the first that does, so the rows stop at 1 + 2 = 3.
    EXPECT_EQ(rowCount(), 3);
    EXPECT_EQ(rows("SELECT name FROM atomic_domain_sets ORDER BY rowid"),
              (std::vector<QVariantList>{{"自定义直连"}, {"自定义代理"}}));

    setAppSupportDirectory(m_db.directory());
    // The three rows are still there, so the retry meets existing names and has to end at 21, not
    // 24.
    insertDefaultData(m_db.handle());
    EXPECT_EQ(rowCount(), 21);
}

// After an upgrade the default rows create the sets that the carried-over entries
// name, and they write into the column order that older files keep.
TEST(DefaultDataAfterUpgrade, CompletesTheReferencesOfAnUpgradedFile)
{
    // Version 2 marks entries with a proxy flag and has no set tables. Version 4 has them, but its
    // great_domain_sets gains opposite_name only through the upgrade.
    for (int version : {2, 4}) {
        SCOPED_TRACE(version);
        TestDatabase db;
        testing::createSchema(db, version);
        // One entry for each value of the flag; only version 2 has this column, so the insert
        // would fail on version 4.
        if (version == 2)
            db.exec(QStringLiteral("INSERT INTO cidrs (proxy, cidr) VALUES (1, ?), (0, ?)"),
                    {testing::bytesOf(testing::cidr(QByteArray::fromHex("08080808"), 32)),
                     testing::bytesOf(testing::cidr(QByteArray::fromHex("c0a80000"), 16))});
        // The migration has to finish first, because insertDefaultData writes to columns that the
        // old tables lack.
        testing::inUpgradeTransaction(db, [&] { migrateSchema(db.handle(), version); });
        setAppSupportDirectory(db.directory());
        insertDefaultData(db.handle());
        // There is no fixture to clear the directory, so each pass does it before its database
        // goes away.
        setAppSupportDirectory({});

        EXPECT_TRUE(db.rows(QStringLiteral("PRAGMA foreign_key_check")).empty());
        // Without this count, an upgrade that simply dropped the entries would also pass the
        // reference check.
        if (version == 2) {
            EXPECT_EQ(db.value(QStringLiteral("SELECT count(*) FROM cidrs")).toInt(), 2);
        }
        // Selecting by column name makes the check independent of where the upgraded table holds
        // opposite_name.
        EXPECT_EQ(db.rows(QStringLiteral("SELECT name, opposite_name FROM great_domain_sets ORDER BY rowid")),
                  (std::vector<QVariantList>{{"黑名单代理", "黑名单直连"}, {"白名单直连", "白名单代理"}, {"全局直连", "全局代理"}}));
    }
}

}  // namespace
}  // namespace kaliro::store
