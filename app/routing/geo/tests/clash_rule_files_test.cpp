/*
 * Checks how the geo data manager brings the clash rule files on disk in line with the sets stored
 * in a database. The cases put sets with rule URLs into a temporary database, let the loopback
 * server answer those URLs, run makeGeoDataAvailable and then compare request counts and directory
 * contents. The fixture places full geo files beforehand, so a run touches the mirror just where a
 * case has removed one of them. Cases with a stale file show that removal depends on the fetches
 * having succeeded.
 */
#include "app/base/geo_file_paths.h"
#include "app/routing/geo/tests/geo_server_fixture.h"
#include "app/routing/geo/tests/geo_test_files.h"
#include "app/store/dao/database_managers.h"
#include "app/store/tests/store_fixture.h"
#include "tests/support/test_wait.h"

#include <QFileInfo>

using namespace kaliro;
using namespace kaliro::routing;
using namespace kaliro::routing::geotest;
using kaliro::testenv::failureOf;

namespace {

class ClashRuleFilesTest : public GeoServerTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: it makes the process trust the server's test CA and waits
        // for the core client, and the downloads below need both.
        GeoServerTest::SetUp();
        // The full files are there unless a case removes them.
        ASSERT_TRUE(writeFile(support.filePath(QStringLiteral("geosite.dat")), "site"));
        ASSERT_TRUE(writeFile(support.filePath(QStringLiteral("geoip.dat")), "ip"));
        // Served although the files are already on disk: a case that removes one can download it,
        // and a case that keeps them can prove by zero hits that the mirror was not asked.
        serve("/a/geosite.dat", {200, fullGeosite()});
        serve("/a/geoip.dat", {200, fullGeoip()});
    }

    QStringList urls(std::initializer_list<const char*> paths) const
    {
        QStringList list;
        for (const char* path : paths)
            list << url(path);
        return list;
    }
    void addDomainSet(const char* name, const QStringList& ruleUrls)
    {
        store::AtomicDomainSetsCompanion set;
        set.name = QString::fromLatin1(name);
        set.clashRuleUrls = std::optional<QStringList>(ruleUrls);
        testenv::get(sets().atomicDomainSets().insert(set));
    }
    void addAppSet(const char* name, const QStringList& ruleUrls)
    {
        store::AppSetsCompanion set;
        set.name = QString::fromLatin1(name);
        set.clashRuleUrls = std::optional<QStringList>(ruleUrls);
        testenv::get(sets().appSets().insert(set));
    }
    // Takes an optional, unlike the two helpers above, so that a case can store a set that has no
    // URL list at all.
    void addIpSet(const char* name, const std::optional<QStringList>& ruleUrls)
    {
        store::AtomicIpSetsCompanion set;
        set.name = QString::fromLatin1(name);
        set.clashRuleUrls = ruleUrls;
        testenv::get(sets().atomicIpSets().insert(set));
    }
    // The file name is derived from the whole URL, port included, so it has to be computed from
    // url(path) rather than from the bare path.
    QString ruleFile(const char* path) const { return QDir(clashRulesDirectoryIn(support.path())).filePath(clashRuleFileName(url(path))); }
    QStringList ruleDirectoryEntries() const
    {
        // QDir::System also lists entries such as broken links, so the count in a test covers
        // whatever is left in the directory.
        return QDir(clashRulesDirectoryIn(support.path())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    }
    store::DatabaseManagers sets() { return store::DatabaseManagers(database); }

    // The order of these members matters: the database file lies in databaseDir, storedSets reads
    // the database and geo uses storedSets, and destruction runs the other way round. The manager
    // gets storedSets instead of the base fixture's setDao, which reads the application database.
    QTemporaryDir databaseDir;
    store::AppDatabase database{store::testing::testOpenHooks(databaseDir.filePath(QStringLiteral("db.sqlite")))};
    store::SetDao storedSets{database};
    GeoDataManager geo{downloader, prefs, client, storedSets, support.path(), facilities(mirrorsAt({"a"}))};
};

TEST_F(ClashRuleFilesTest, FetchesEveryNamedFileOnceAndRemovesOnlyStaleRuleFiles)
{
    // The body names its path, so a file stored under the wrong URL's name would show up in the
    // comparison below.
    for (const char* path : {"/r/domains.yaml", "/r/apps.yaml", "/r/ips.yaml", "/r/present.yaml"})
        serve(path, {200, std::string("rules of ") + path});
    addDomainSet("domains", urls({"/r/domains.yaml", "/r/apps.yaml"}));
    addAppSet("apps", urls({"/r/apps.yaml", "/r/present.yaml"}));
    addIpSet("ips", urls({"/r/ips.yaml", "/r/domains.yaml"}));
    addIpSet("no list", std::nullopt);
    const QString rules = clashRulesDirectoryIn(support.path());
    // The content differs from what the server would send for this URL, so a needless fetch would
    // be visible in the file as well as in the hit count.
    ASSERT_TRUE(writeFile(ruleFile("/r/present.yaml"), "kept as it is"));
    // Built with the same naming function as a wanted file, so what sets it apart is that no
    // stored set has its URL.
    const QString stale = QDir(rules).filePath(clashRuleFileName(QStringLiteral("https://gone.example/old.yaml")));
    ASSERT_TRUE(writeFile(stale, "no set names it"));
    // Not rule files of ours: a download under way, a link, a directory.
    const QString inFlight = stale + QStringLiteral(".tmp.1.2");
    ASSERT_TRUE(writeFile(inFlight, "half"));
    // The link and the directory below carry proper rule file names, so their names alone would
    // not save them from removal.
    const QString link = QDir(rules).filePath(clashRuleFileName(QStringLiteral("https://link.example/")));
    ASSERT_TRUE(QFile::link(stale + QStringLiteral(".tmp.1.2"), link));
    const QString subdirectory = QDir(rules).filePath(clashRuleFileName(QStringLiteral("https://dir.example/")));
    ASSERT_TRUE(QDir().mkpath(subdirectory));

    EXPECT_EQ(failureOf(geo.makeGeoDataAvailable()), QString());
    for (const char* path : {"/r/domains.yaml", "/r/apps.yaml", "/r/ips.yaml"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(hits(path), 1) << "a URL named twice is fetched once";
        EXPECT_EQ(readFile(ruleFile(path)), QByteArray("rules of ") + path);
    }
    EXPECT_EQ(hits("/r/present.yaml"), 0);
    EXPECT_EQ(readFile(ruleFile("/r/present.yaml")), "kept as it is");
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(inFlight));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo(subdirectory).isDir());
    // Four files named by sets (domains, apps, ips, present) and the three entries that must
    // survive: the download under way, the link and the directory.
    EXPECT_EQ(ruleDirectoryEntries().size(), 4 + 3);
    EXPECT_EQ(hits("/a/geosite.dat"), 0) << "the full files are there";
}

TEST_F(ClashRuleFilesTest, MissingFullFilesAreDownloadedFirst)
{
    QFile::remove(support.filePath(QStringLiteral("geoip.dat")));
    EXPECT_EQ(failureOf(geo.makeGeoDataAvailable()), QString());
    EXPECT_EQ(hits("/a/geoip.dat"), 1);
    // Fetching a full file is followed by one processing call to the core, as in a full update.
    EXPECT_EQ(core.callCount("Api.ProcessGeoFiles"), 1);
}

TEST_F(ClashRuleFilesTest, WithoutMirrorsTheRuleFilesStillComeAndNothingElseIsAsked)
{
    QFile::remove(support.filePath(QStringLiteral("geoip.dat")));
    serve("/r/domains.yaml", {200, "rules"});
    addDomainSet("domains", urls({"/r/domains.yaml"}));
    // A second manager over the same directory and sets, but with empty mirror lists. The missing
    // geoip.dat then has no source, and the run still succeeds.
    GeoDataManager bare(downloader, prefs, client, storedSets, support.path(), facilities(GeoMirrors()));
    EXPECT_EQ(failureOf(bare.makeGeoDataAvailable()), QString());
    EXPECT_EQ(readFile(ruleFile("/r/domains.yaml")), "rules");
    EXPECT_EQ(hits("/a/geoip.dat"), 0);
    EXPECT_EQ(core.callCount("Api.ProcessGeoFiles"), 0);
}

TEST_F(ClashRuleFilesTest, AFailedFetchFailsAfterTheOthersEndedAndRemovesNothing)
{
    serve("/r/good.yaml", {200, "good"});
    // Nothing is served for broken.yaml, so it gets a 404. It stands before good.yaml to show that
    // the failure does not stop the later fetch.
    addDomainSet("domains", urls({"/r/broken.yaml", "/r/good.yaml"}));
    const QString stale = QDir(clashRulesDirectoryIn(support.path())).filePath(clashRuleFileName(QStringLiteral("https://gone.example/")));
    ASSERT_TRUE(writeFile(stale, "old"));

    EXPECT_FALSE(failureOf(geo.makeGeoDataAvailable()).isEmpty());
    EXPECT_EQ(readFile(ruleFile("/r/good.yaml")), "good");
    EXPECT_FALSE(QFileInfo::exists(ruleFile("/r/broken.yaml")));
    // The stale file stays because this run failed; in the first case, where the fetches succeed,
    // such a file goes.
    EXPECT_TRUE(QFileInfo::exists(stale));
}

// A call during a run is one more run after it, reading the sets afresh; more calls
// meanwhile share that one.
TEST_F(ClashRuleFilesTest, ACallDuringARunQueuesOneMoreThatReadsTheSetsAfresh)
{
    serve("/r/slow.yaml", {200, "slow rules", std::chrono::milliseconds(500)});
    serve("/r/new.yaml", {200, "new rules"});
    addDomainSet("slow", urls({"/r/slow.yaml"}));
    auto first = geo.makeGeoDataAvailable();
    // The server counts a hit when the request arrives, before its 500 ms stall, so the first run
    // has read the sets and is still busy when the next set is added.
    ASSERT_TRUE(testenv::waitUntil([&] { return hits("/r/slow.yaml") == 1; }));
    addAppSet("new", urls({"/r/new.yaml"}));
    auto second = geo.makeGeoDataAvailable();
    auto third = geo.makeGeoDataAvailable();
    EXPECT_EQ(hits("/r/new.yaml"), 0) << "nothing of the second run before the first ends";

    EXPECT_EQ(failureOf(first), QString());
    EXPECT_EQ(failureOf(second), QString());
    EXPECT_EQ(failureOf(third), QString());
    EXPECT_EQ(hits("/r/new.yaml"), 1);
    // The second run reads the slow set too but finds its file on disk, so the count stays at one.
    EXPECT_EQ(hits("/r/slow.yaml"), 1);
    EXPECT_EQ(readFile(ruleFile("/r/new.yaml")), "new rules");
    EXPECT_EQ(readFile(ruleFile("/r/slow.yaml")), "slow rules");
}

}  // namespace
