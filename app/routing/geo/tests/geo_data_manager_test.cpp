/*
 * Tests the geo data manager where no mirrors are configured, and the simplified geo files that
 * ship with the application. The fixture points the assets directory at the shipped files and
 * gives the manager a temporary support directory to write into. One group of cases covers the
 * failing download and the copying of the shipped files, including a full disk and missing assets.
 * The last test parses the shipped files themselves and looks up the codes the default sets rely
 * on.
 */
#include "app/routing/geo/geo_data_manager.h"
#include "app/routing/geo/testing/geo_test_doubles.h"

#include "app/base/preference_store.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/store/dao/set_dao.h"
#include "app/store/init_database.h"
#include "tests/support/full_file_system.h"
#include "tests/support/test_wait.h"

#include "zuel/common/geo.pb.h"

#include <gtest/gtest.h>

#include <google/protobuf/unknown_field_set.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <initializer_list>
#include <map>

using namespace kaliro;
using namespace kaliro::routing;
using kaliro::testenv::failureOf;

namespace {

using kaliro::routing::testing::NoHandlers;

// Gives an empty array for a file that cannot be opened, so two unreadable files compare as equal;
// a test that compares two files needs a check for emptiness as well.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString shippedAssets() { return QDir(qEnvironmentVariable("KALIRO_BIN_DIR")).filePath(QStringLiteral("data/assets")); }

class GeoDataManagerTest : public ::testing::Test {
protected:
    // The override is process-wide state: each test sets it afresh and TearDown clears it, so a
    // case may point it elsewhere without affecting the next.
    void SetUp() override { setAssetsDirectoryOverride(shippedAssets()); }
    void TearDown() override { setAssetsDirectoryOverride({}); }

    QTemporaryDir support;
    NoHandlers handlers;
    core_control::CoreClient coreClient;
    core_control::FileDownloader downloader{handlers, coreClient};
    PreferenceStore prefs{std::make_shared<PreferencesFile>(support.filePath(QStringLiteral("prefs.json")), QJsonObject())};
    store::SetDao setDao{store::appDatabase()};
    // Built without the facilities argument, so this manager has no download source. It comes last
    // because it uses the members above it.
    GeoDataManager geo{downloader, prefs, coreClient, setDao, support.path()};
};

// Each entry of a geo list: its code and the serialized items of field 2.
std::map<QString, std::vector<std::string>> geoEntries(const QByteArray& bytes)
{
    // Parses without the message types: an unknown field set keeps the raw field numbers and
    // bytes. The outer list repeats field 1, one per entry; inside an entry, field 1 is the code
    // and field 2 an item. An entry with code "CN" and two items becomes "cn" with a vector of two
    // strings.
    std::map<QString, std::vector<std::string>> entries;
    google::protobuf::UnknownFieldSet list;
    EXPECT_TRUE(list.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size())));
    for (int i = 0; i < list.field_count(); ++i) {
        EXPECT_EQ(list.field(i).number(), 1);
        google::protobuf::UnknownFieldSet entry;
        EXPECT_TRUE(entry.ParseFromString(list.field(i).length_delimited()));
        QString code;
        std::vector<std::string> items;
        for (int j = 0; j < entry.field_count(); ++j) {
            if (entry.field(j).number() == 1)
                code = QString::fromStdString(entry.field(j).length_delimited());
            else if (entry.field(j).number() == 2)
                items.push_back(entry.field(j).length_delimited());
        }
        // Codes are lowered so that lookups need not care about the file's letter case. Should a
        // code occur twice, the later entry replaces the earlier one.
        entries[code.toLower()] = items;
    }
    return entries;
}

}  // namespace

TEST_F(GeoDataManagerTest, DownloadFailsAtOnceWhileThereIsNoGeoSource)
{
    EXPECT_FALSE(geo.hasDownloadSource());
    // Both calls are made before either result is awaited, so the second can meet the first one's
    // task.
    auto first = geo.downloadAndProcessGeo().result();
    auto joined = geo.downloadAndProcessGeo().result();
    // The limit of one second is what tests "at once": a failure that came only after a network
    // timeout would miss it.
    EXPECT_EQ(failureOf(first, std::chrono::seconds(1)), QString::fromLatin1(GeoDataManager::kNoGeoSource));
    EXPECT_EQ(failureOf(joined, std::chrono::seconds(1)), QString::fromLatin1(GeoDataManager::kNoGeoSource));
    // The next call tries again (and fails the same way) instead of keeping an old outcome.
    EXPECT_EQ(failureOf(geo.downloadAndProcessGeo().result(), std::chrono::seconds(1)), QString::fromLatin1(GeoDataManager::kNoGeoSource));
}

TEST_F(GeoDataManagerTest, WriteStaticGeoReplacesTheSimplifiedFilesWithTheShippedOnes)
{
    const QString geosite = support.filePath(QStringLiteral("geosite_simplified.dat"));
    QFile stale(geosite);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("stale");
    // Closed before the manager runs, so the old bytes are really on disk and there is something
    // to replace.
    stale.close();

    ASSERT_EQ(failureOf(geo.writeStaticGeo()), QString());
    EXPECT_EQ(readFile(geosite), readFile(shippedAssets() + QStringLiteral("/geo/simplified_geosite.dat")));
    // The names differ between the two places: the shipped simplified_geoip.dat becomes
    // geoip_simplified.dat in the support directory.
    EXPECT_EQ(readFile(support.filePath(QStringLiteral("geoip_simplified.dat"))),
              readFile(shippedAssets() + QStringLiteral("/geo/simplified_geoip.dat")));
    // Guards the comparisons above, which would also hold if both sides had failed to open and
    // read as empty.
    EXPECT_FALSE(readFile(geosite).isEmpty());
}

TEST_F(GeoDataManagerTest, OnAFullDiskWriteStaticGeoFailsAndKeepsTheFilesThere)
{
    testenv::FullFileSystem disk;
    // A full disk needs a mounted file system of its own; where that cannot be had, the case is
    // skipped rather than failed.
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const QString geosite = disk.filePath(QStringLiteral("support/geosite_simplified.dat"));
    // The old file has to be written before fill(), while there is still room for it.
    ASSERT_TRUE(testenv::FullFileSystem::writeOriginal(geosite, "last week's list"));
    disk.fill();
    // A separate manager, since the fixture's one writes to the ordinary temporary directory.
    GeoDataManager full{downloader, prefs, coreClient, setDao, disk.filePath(QStringLiteral("support"))};
    // The message must name the destination file, not a temporary one.
    EXPECT_TRUE(failureOf(full.writeStaticGeo()).startsWith(QStringLiteral("cannot write ") + geosite));
    EXPECT_EQ(readFile(geosite), "last week's list");
}

TEST_F(GeoDataManagerTest, WriteStaticGeoFailsWithoutTheShippedFiles)
{
    QTemporaryDir empty;
    setAssetsDirectoryOverride(empty.path());
    EXPECT_TRUE(failureOf(geo.writeStaticGeo()).startsWith(QStringLiteral("cannot read ")));
    // A failed read leaves no empty or partial file behind.
    EXPECT_FALSE(QFile::exists(support.filePath(QStringLiteral("geosite_simplified.dat"))));
}

namespace {

// Every code has entries in the shipped file, each one a valid entry of the layout.
template <typename Entry, typename Check>
void expectValidEntries(const QString& file, std::initializer_list<const char*> codes, Check check)
{
    // Entry is the message type an item must parse as, and check looks at the parsed value. The
    // ASSERT macros return from this function alone, which is why it returns void and the caller
    // goes on.
    const auto entries = geoEntries(readFile(shippedAssets() + file));
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        const auto it = entries.find(QString::fromLatin1(code));
        ASSERT_NE(it, entries.end());
        // Without this an entry with no items would pass, as the loop below would have nothing to
        // check.
        ASSERT_FALSE(it->second.empty());
        for (const std::string& item : it->second) {
            Entry entry;
            ASSERT_TRUE(entry.ParseFromString(item));
            check(entry);
        }
    }
}

}  // namespace

// The shipped files parse in the geo list layout and hold every code the default sets name.
TEST(ShippedGeoFiles, HoldTheCodesOfTheDefaultSetsAsValidEntries)
{
    // The codes are written in lower case to match the keys geoEntries makes.
    expectValidEntries<zuel::common::geo::Domain>(QStringLiteral("/geo/simplified_geosite.dat"),
                                                  {"gfw", "cn", "apple-cn", "tld-cn", "category-games", "private"},
                                                  [](const zuel::common::geo::Domain& domain) { EXPECT_FALSE(domain.value().empty()); });
    expectValidEntries<zuel::common::geo::CIDR>(QStringLiteral("/geo/simplified_geoip.dat"),
                                                {"telegram", "google", "facebook", "twitter", "tor", "cn", "private"},
                                                [](const zuel::common::geo::CIDR& cidr) {
                                                    // An address is raw bytes, 4 for IPv4 and 16 for
                                                    // IPv6, so the longest prefix allowed is 4 * 8 = 32
                                                    // or 16 * 8 = 128.
                                                    EXPECT_TRUE(cidr.ip().size() == 4 || cidr.ip().size() == 16);
                                                    EXPECT_LE(cidr.prefix(), cidr.ip().size() * 8);
                                                });
}
