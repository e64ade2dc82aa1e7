/*
 * Tests a full geo update from the mirror to the simplified files the core writes. The loopback
 * server plays one or two mirrors, the manager downloads both full files and asks the core to
 * process them, and the cases check files, request counts, log lines and the stored time of the
 * last update. Between them they cover success with shared callers, a bad first mirror, no working
 * mirror, and a core that refuses the processing.
 */
#include "app/routing/geo/tests/geo_server_fixture.h"
#include "app/routing/geo/tests/geo_test_files.h"
#include "tests/support/log_recorder.h"
#include "tests/support/test_wait.h"

#include <QCryptographicHash>

using namespace kaliro;
using namespace kaliro::routing;
using namespace kaliro::routing::geotest;
using kaliro::testenv::failureOf;

namespace {

class GeoDownloadTest : public GeoServerTest {
protected:
    void serveGoodFiles(const char* mirror)
    {
        serve(std::string("/") + mirror + "/geosite.dat", {200, fullGeosite()});
        serve(std::string("/") + mirror + "/geoip.dat", {200, fullGeoip()});
    }
    // Files as they were before an update.
    void writePreviousFiles()
    {
        // Each file gets a content of its own, such as "previous geoip.dat", so a test can tell an
        // untouched file from a replaced or swapped one.
        for (const char* name : {"geosite.dat", "geoip.dat", "geosite_simplified.dat", "geoip_simplified.dat"})
            ASSERT_TRUE(writeFile(support.filePath(QLatin1String(name)), QByteArray("previous ") + name));
    }
    QByteArray fileNamed(const char* name) const { return readFile(support.filePath(QLatin1String(name))); }
};

TEST_F(GeoDownloadTest, CallersShareOneUpdateThatTheCoreProcesses)
{
    serveGoodFiles("a");
    GeoDataManager geo(downloader, prefs, client, setDao, support.path(), facilities(mirrorsAt({"a"})));
    // Neither call is awaited before the other is made, so the second joins the task the first one
    // started.
    auto starter = geo.downloadAndProcessGeo().result();
    auto joined = geo.downloadAndProcessGeo().result();
    EXPECT_EQ(failureOf(starter), QString());
    EXPECT_EQ(failureOf(joined), QString());

    EXPECT_EQ(hits("/a/geosite.dat"), 1);
    EXPECT_EQ(hits("/a/geoip.dat"), 1);
    EXPECT_EQ(core.callCount("Api.ProcessGeoFiles"), 1);
    // The request is decoded to check the paths: sources and destinations are separate files, so
    // the full files stay intact beside the simplified ones.
    zuel::api::ProcessGeoFilesRequest sent;
    ASSERT_TRUE(sent.ParseFromString(core.lastRequest("Api.ProcessGeoFiles")));
    EXPECT_EQ(sent.geositepath(), support.filePath(QStringLiteral("geosite.dat")).toStdString());
    EXPECT_EQ(sent.geoippath(), support.filePath(QStringLiteral("geoip.dat")).toStdString());
    EXPECT_EQ(sent.dstgeositepath(), support.filePath(QStringLiteral("geosite_simplified.dat")).toStdString());
    EXPECT_EQ(sent.dstgeoippath(), support.filePath(QStringLiteral("geoip_simplified.dat")).toStdString());
    // Compared as ordered lists, so reordering the wanted codes in the manager also fails here,
    // not just adding or dropping one.
    EXPECT_EQ(std::vector<std::string>(sent.geositecodes().begin(), sent.geositecodes().end()),
              (std::vector<std::string>{"cn", "apple-cn", "tld-cn", "private", "category-games", "gfw"}));
    EXPECT_EQ(std::vector<std::string>(sent.geoipcodes().begin(), sent.geoipcodes().end()),
              (std::vector<std::string>{"cn", "private", "telegram", "google", "facebook", "twitter", "tor"}));

    EXPECT_EQ(fileNamed("geosite.dat"), bytesOf(fullGeosite()));
    EXPECT_EQ(fileNamed("geoip.dat"), bytesOf(fullGeoip()));
    // The core kept the wanted codes, whatever their letter case, and dropped the rest.
    const QByteArray simplified = fileNamed("geosite_simplified.dat");
    // Protobuf stores strings as plain bytes, so searching the serialized file for a domain works
    // without parsing it.
    EXPECT_TRUE(simplified.contains("baidu.com") && simplified.contains("google.com"));
    EXPECT_FALSE(simplified.contains("ads.example"));
    // The fixture's clock returns the fixed `now`, which allows an exact comparison.
    EXPECT_EQ(prefs.lastGeoUpdate(), now);
    EXPECT_EQ(supportFiles(), (QStringList{QStringLiteral("geoip.dat"), QStringLiteral("geoip_simplified.dat"),
                                           QStringLiteral("geosite.dat"), QStringLiteral("geosite_simplified.dat")}))
        << "no temporary file is left";

    // A later call is a new update.
    EXPECT_EQ(failureOf(geo.downloadAndProcessGeo().result()), QString());
    // The count goes from 1 to 2: the shared task has ended, and files already on disk do not stop
    // an explicit update.
    EXPECT_EQ(hits("/a/geosite.dat"), 2);
}

// A mirror that gives a bad file counts as failed: the next one is tried, and only a
// whole, checked file ever takes the full file's place.
TEST_F(GeoDownloadTest, ABadMirrorGivesWayToTheNext)
{
    // The digest is taken from the bytes the server sends, so it stays right if the test list
    // changes.
    const std::string site = fullGeosite();
    const std::string siteDigest = QCryptographicHash::hash(bytesOf(site), QCryptographicHash::Sha256).toHex().toStdString();
    struct Case {
        const char* name;
        Answer first;
        std::string firstDigest;  // served at /first/geosite.dat.sha256 when not empty
        QString reason;
    };
    // A reason is given where the check after the download rejects the file. For failures of the
    // transfer itself it stays empty and just the number of log lines is checked. The stalled case
    // pauses 4000 ms, beyond the downloader's limit of 2000 ms. The mismatched one adds one byte
    // and uses the digest file form in which a file name follows the hash.
    const std::vector<Case> cases = {
        {"missing", {404, ""}, "", QString()},
        {"empty", {200, ""}, "", QStringLiteral("the downloaded file is empty")},
        {"interrupted", {200, site, {}, true}, "", QString()},
        {"stalled", {200, site, std::chrono::milliseconds(4000)}, "", QString()},
        {"mismatched", {200, site + "x"}, siteDigest + "  geosite.dat\n", QStringLiteral("the downloaded file does not match its digest")},
        {"no digest in the digest file", {200, site}, "not a digest", QStringLiteral("the digest file holds no SHA-256")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored for each case, because the case before has replaced the files with good ones.
        writePreviousFiles();
        serve("/first/geosite.dat", c.first);
        // Served in all cases, but asked for only if the digest URL is set below; with an empty
        // URL the mirror's file is accepted without a digest.
        serve("/first/geosite.dat.sha256", {200, c.firstDigest});
        serve("/first/geoip.dat", {200, fullGeoip()});
        serve("/second/geosite.dat", {200, site});
        serve("/second/geoip.dat", {200, fullGeoip()});
        GeoMirrors mirrors = mirrorsAt({"first", "second"});
        if (!c.firstDigest.empty())
            mirrors.geosite[0].digestUrl = url("/first/geosite.dat.sha256");
        // The second mirror's file matches its digest.
        serve("/second/geosite.dat.sha256", {200, siteDigest});
        mirrors.geosite[1].digestUrl = url("/second/geosite.dat.sha256");
        testenv::LogRecorder log;
        GeoDataManager geo(downloader, prefs, client, setDao, support.path(), facilities(mirrors));

        EXPECT_EQ(failureOf(geo.downloadAndProcessGeo().result()), QString());
        EXPECT_EQ(fileNamed("geosite.dat"), bytesOf(site));
        EXPECT_EQ(fileNamed("geoip.dat"), bytesOf(fullGeoip()));
        const QStringList failed = log.messages(LogLevel::debug).filter(QRegularExpression(QStringLiteral("^download failed: ")));
        // Exactly one failure: the first geosite mirror. The geoip download succeeds at its first
        // mirror and logs nothing here.
        ASSERT_EQ(failed.size(), 1) << failed.join(QStringLiteral(" / ")).toStdString();
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(failed[0], QStringLiteral("download failed: ") + c.reason);
        }
        // Two full and two simplified files; a fifth would be a temporary file left by the failed
        // mirror.
        EXPECT_EQ(supportFiles().size(), 4) << supportFiles().join(QStringLiteral(" ")).toStdString();
    }
}

TEST_F(GeoDownloadTest, WhenEveryMirrorFailsEveryCallerFailsAndNothingChanges)
{
    writePreviousFiles();
    // The geoip download succeeds while both geosite mirrors fail, one by breaking off halfway and
    // one with status 503. So the update fails as a whole with one of its files already replaced.
    serve("/a/geoip.dat", {200, fullGeoip()});
    serve("/a/geosite.dat", {200, fullGeosite(), {}, true});
    serve("/b/geosite.dat", {503, "busy"});
    GeoMirrors mirrors = mirrorsAt({"a", "b"});
    testenv::LogRecorder log;
    GeoDataManager geo(downloader, prefs, client, setDao, support.path(), facilities(mirrors));

    auto starter = geo.downloadAndProcessGeo().result();
    auto joined = geo.downloadAndProcessGeo().result();
    EXPECT_EQ(failureOf(starter), QStringLiteral("all download failed"));
    EXPECT_EQ(failureOf(joined), QStringLiteral("all download failed"));
    EXPECT_EQ(fileNamed("geosite.dat"), "previous geosite.dat");
    EXPECT_EQ(fileNamed("geosite_simplified.dat"), "previous geosite_simplified.dat");
    EXPECT_EQ(fileNamed("geoip.dat"), bytesOf(fullGeoip())) << "a completed download keeps its new content";
    // Still unset, as the time is recorded for a completed update only.
    EXPECT_FALSE(prefs.lastGeoUpdate());
    EXPECT_EQ(core.callCount("Api.ProcessGeoFiles"), 0);
    // One error line although two callers failed: the shared run logs it, not the callers.
    EXPECT_EQ(log.lines(LogLevel::error), QStringList{QStringLiteral("downloadAndProcessGeo error: all download failed")});
    EXPECT_EQ(supportFiles().size(), 4);

    // The next call starts afresh.
    serve("/b/geosite.dat", {200, fullGeosite()});
    EXPECT_EQ(failureOf(geo.downloadAndProcessGeo().result()), QString());
    // Mirror a still breaks off, so it is tried again and fails before b delivers; the new run
    // starts from the first mirror.
    EXPECT_EQ(hits("/a/geosite.dat"), 2);
    EXPECT_EQ(fileNamed("geosite.dat"), bytesOf(fullGeosite()));
}

TEST_F(GeoDownloadTest, AFailedProcessingKeepsTheSimplifiedFilesAndTheLastUpdate)
{
    writePreviousFiles();
    serveGoodFiles("a");
    // A time other than `now`, so an update wrongly recorded would change it.
    const QDateTime lastWeek = now.addDays(-7);
    prefs.setLastGeoUpdate(lastWeek);
    // The downloads succeed and the failure comes from the core, which isolates the last step of
    // the update.
    core.fail("Api.ProcessGeoFiles", "the core is busy", 1, 14);
    GeoDataManager geo(downloader, prefs, client, setDao, support.path(), facilities(mirrorsAt({"a"})));

    // The core's message reaches the caller unchanged.
    EXPECT_EQ(failureOf(geo.downloadAndProcessGeo().result()), QStringLiteral("the core is busy"));
    EXPECT_EQ(fileNamed("geosite_simplified.dat"), "previous geosite_simplified.dat");
    EXPECT_EQ(fileNamed("geoip_simplified.dat"), "previous geoip_simplified.dat");
    EXPECT_EQ(prefs.lastGeoUpdate(), lastWeek);
}

}  // namespace
