/*
 * Exercises file downloads against a loopback HTTP server, first directly and then through the
 * fallback to the core, and checks path names, log file names and system facts. The download tests
 * look at three things after each attempt: the error text, the content of the destination and the
 * files left in its directory. The fallback test also parses the request that the core recorded,
 * to see which URL, temporary name and nodes it was given.
 */
#include "app/core_control/paths/app_paths.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/core_control/paths/system_facts.h"
#include "app/base/app_directories.h"
#include "platform/core_library/testing/dev_core_handle.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <atomic>

using namespace kaliro;
using namespace kaliro::core_control;
using kaliro::devcore::testing::DevCoreHandle;
using kaliro::testenv::failureOf;
using kaliro::testenv::waitFor;

namespace {

// A local HTTP server: /file answers 200, /missing 404, /flaky 404 once, then 200.
class LocalServer {
public:
    QString url(const char* path) const { return m_server.url(QLatin1String(path)); }

private:
    // Declared before m_server because its /flaky handler uses this counter: members are destroyed
    // in reverse order, so the counter outlives the server. It is atomic since httplib runs
    // handlers on its own threads.
    std::atomic<int> m_flakyCalls{0};
    testenv::LoopbackHttpServer m_server{[this](httplib::Server& server) {
        server.Get("/file", [](const httplib::Request&, httplib::Response& r) { r.set_content("payload", "text/plain"); });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
        // The post-increment yields the old count, so request one sees 0 and gets 404, and request
        // two sees 1 and gets the text. The count belongs to the LocalServer object, so each test
        // starts afresh.
        server.Get("/flaky", [this](const httplib::Request&, httplib::Response& r) {
            if (m_flakyCalls++ == 0)
                r.status = 404;
            else
                r.set_content("through the core", "text/plain");
        });
    }};
};

// Returns a marker when the file can't be opened, so that a missing file is not mistaken for an
// empty one.
QString contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<missing>");
}

// Lists plain files directly inside dir, not subdirectories or what they hold, so a forgotten
// temporary file shows up as an extra name.
QStringList leftovers(const QString& dir) { return QDir(dir).entryList(QDir::Files); }

// Stands in for the source of nodes: a test sets the handlers and later reads how often they were
// asked for.
class Nodes : public DownloadHandlerSource {
public:
    QFuture<std::vector<zuel::HandlerConfig>> usableHandlersFastestFirst() override
    {
        ++calls;
        // The future is finished at once and carries a copy of the list, so changing handlers
        // later affects only later calls.
        return QtFuture::makeReadyFuture(handlers);
    }
    std::vector<zuel::HandlerConfig> handlers;
    int calls = 0;
};

}  // namespace

TEST(DownloadDirect, WritesThroughATemporaryFile)
{
    LocalServer server;
    QTemporaryDir dir;
    // Neither new nor new/dir exists yet, so the download has to create both before it can write.
    const QString dest = dir.filePath(QStringLiteral("new/dir/geoip.dat"));
    EXPECT_EQ(failureOf(downloadDirect(server.url("/file"), dest)), QString());
    EXPECT_EQ(contentOf(dest), QStringLiteral("payload"));
    EXPECT_EQ(leftovers(dir.filePath(QStringLiteral("new/dir"))), QStringList{QStringLiteral("geoip.dat")});

    // An existing file is replaced; a failed download leaves it and nothing else.
    EXPECT_EQ(failureOf(downloadDirect(server.url("/missing"), dest)), QStringLiteral("download failed: 404"));
    EXPECT_EQ(contentOf(dest), QStringLiteral("payload"));
    EXPECT_EQ(failureOf(downloadDirect(server.url("/missing"), dir.filePath(QStringLiteral("other")))),
              QStringLiteral("download failed: 404"));
    EXPECT_EQ(leftovers(dir.filePath(QStringLiteral("new/dir"))), QStringList{QStringLiteral("geoip.dat")});
    // The directory "new" is still here but is not a file, so an empty list means the failed
    // download of "other" left nothing.
    EXPECT_EQ(leftovers(dir.path()), QStringList());
}

TEST(DownloadDirect, ParallelDownloadsOfOneFileDoNotShareATemporaryName)
{
    LocalServer server;
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("same"));
    // All four are started before the first wait, so they can overlap. They end at the same name
    // with the same payload, so the order in which they finish does not matter.
    QList<QFuture<void>> downloads;
    for (int i = 0; i < 4; ++i)
        downloads << downloadDirect(server.url("/file"), dest);
    for (auto& d : downloads)
        EXPECT_EQ(failureOf(d), QString());
    EXPECT_EQ(contentOf(dest), QStringLiteral("payload"));
    EXPECT_EQ(leftovers(dir.path()), QStringList{QStringLiteral("same")});
}

TEST(FileDownloader, FallsBackToTheCoreWithTheUsableNodes)
{
    DevCoreHandle core;
    core.reset();
    QTemporaryDir support;
    setAppSupportDirectory(support.path());
    LocalServer server;
    CoreClient client;
    Nodes nodes;
    zuel::HandlerConfig node;
    node.mutable_outbound()->set_tag("12");
    nodes.handlers = {node};
    // The downloader is declared after nodes and client and is therefore destroyed before them. It
    // works on this very nodes object: the changes to nodes.handlers and the calls count below
    // rely on that.
    FileDownloader downloader(nodes, client);
    client.start();

    const QString dest = support.filePath(QStringLiteral("rules/flaky.txt"));
    // The direct attempt uses up the single 404 of /flaky, so the core's request is the second one
    // and gets the text. That content therefore proves that the fallback ran.
    EXPECT_EQ(failureOf(downloader.download(server.url("/flaky"), dest)), QString());
    EXPECT_EQ(contentOf(dest), QStringLiteral("through the core"));
    zuel::api::DownloadRequest sent;
    ASSERT_TRUE(sent.ParseFromString(core.lastRequest("Api.Download")));
    EXPECT_EQ(QString::fromStdString(sent.url()), server.url("/flaky"));
    // The core writes a temporary name beside dest, renamed into place after its success.
    EXPECT_TRUE(QString::fromStdString(sent.dest()).startsWith(dest + QStringLiteral(".tmp.")));
    EXPECT_EQ(leftovers(QFileInfo(dest).path()), QStringList{QStringLiteral("flaky.txt")});
    ASSERT_EQ(sent.handlers_size(), 1);
    EXPECT_EQ(sent.handlers(0).outbound().tag(), "12");

    // Both ways failing: the caller gets the core's error; no nodes still asks the core.
    nodes.handlers.clear();
    // Set before the download, so the fallback fails as well. The direct error would read
    // "download failed: 404", which tells the two sources apart.
    core.fail("Api.Download", "no usable node", 1, 14);
    EXPECT_EQ(failureOf(downloader.download(server.url("/missing"), dest + QStringLiteral(".2"))), QStringLiteral("no usable node"));
    EXPECT_EQ(leftovers(QFileInfo(dest).path()), QStringList{QStringLiteral("flaky.txt")});
    // One call came from /flaky and one from /missing, which shows that an empty node list does
    // not stop the fallback.
    EXPECT_EQ(core.callCount("Api.Download"), 2);
    EXPECT_EQ(nodes.calls, 2);
    // A direct success never reaches the core.
    EXPECT_EQ(failureOf(downloader.download(server.url("/file"), dest)), QString());
    EXPECT_EQ(core.callCount("Api.Download"), 2);
    core.reset();
}

TEST(AppPaths, NamesAndDirectories)
{
    QTemporaryDir support;
    setAppSupportDirectory(support.path());
    EXPECT_EQ(geoipFilePath(), support.filePath(QStringLiteral("geoip.dat")));
    EXPECT_EQ(databaseFilePath(), support.filePath(QStringLiteral("zuel_database.sqlite")));

    // Test mode moves the standard paths away from the user's real data. It must be on before
    // platform is read, because that directory is removed recursively at the end.
    QStandardPaths::setTestModeEnabled(true);
    const QString platform = platformSupportDirectory();
    EXPECT_EQ(configFilePath(), QDir(platform).filePath(QStringLiteral("config")));
    // Calling these functions is what creates the directories; nothing else in the test does.
    for (const QString& created : {tunnelLogsDirectory(), debugLogsDirectory()})
        EXPECT_TRUE(QDir(created).exists()) << created.toStdString();
    EXPECT_TRUE(tunnelLogsDirectory().endsWith(QStringLiteral("tunnel_logs")));
    QDir(platform).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
}

TEST(AppPaths, CoreLogFileName)
{
    using namespace std::chrono;
    // Built in local time, since the file name is expected to show local time. The 123 ms plus 456
    // µs give ".123456", while a whole millisecond gives just ".123".
    const QDateTime local(QDate(2024, 5, 6), QTime(7, 8, 9, 123));
    const auto at = system_clock::time_point(milliseconds(local.toMSecsSinceEpoch()));
    EXPECT_EQ(coreLogFileNameAt(QStringLiteral("1.4.2"), at + microseconds(456)), QStringLiteral("1.4.2-2024-05-06 07_08_09.123456.txt"));
    EXPECT_EQ(coreLogFileNameAt(QStringLiteral("1.4.2"), at), QStringLiteral("1.4.2-2024-05-06 07_08_09.123.txt"));
    // A colon is not allowed in Windows file names, hence the underscores in the time.
    EXPECT_FALSE(coreLogFileName().contains(QLatin1Char(':')));
}

TEST(SystemFacts, CpuArchitectureAndFreePort)
{
    // The short names are contained in longer ones: "x86_64" holds "x86" and "arm64" holds "arm".
    // The 64-bit cases guard against matching the short name first.
    const std::pair<const char*, const char*> cases[] = {
        {"\"windows_x64\"", "amd64"}, {"linux_x86_64", "amd64"},  {"x86_64-little_endian-lp64 x86_64", "amd64"},
        {"windows_arm64", "arm64"},   {"linux_aarch64", "arm64"}, {"linux_arm", "arm"},
        {"windows_ia32", "x86"},      {"i386 x86", "x86"},        {"riscv64", "unknown"},
    };
    for (const auto& [description, expected] : cases)
        EXPECT_EQ(cpuArchitectureOf(QString::fromLatin1(description)), QLatin1String(expected)) << description;
    // Ties this test to an environment that reports amd64; on another architecture the expectation
    // does not hold.
    EXPECT_EQ(cpuArchitecture(), QStringLiteral("amd64"));

    const int port = freeLoopbackPort();
    EXPECT_GT(port, 0);
    QTcpServer again;
    // Listening succeeds only if the port has been released by now, so this shows that
    // freeLoopbackPort does not keep it bound.
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, static_cast<quint16>(port)));
}
