/*
 * Tests fetching, checking and unpacking the WinTUN archive over real HTTP. A fixture runs a local
 * server on a thread of its own, and its environment replaces the download with a request to that
 * server. A test packs an archive, hands it to the server and gives the installer a source with
 * the hash to expect, so hashing other bytes produces a mismatch. The served archive is shared by
 * the test and server threads under a mutex. The last test needs no server: it unpacks straight
 * onto a full disk.
 */
#include "app/core_control/config/tests/config_test_fixture.h"
#include "app/core_control/config/wintun_installer.h"
#include "tests/support/full_file_system.h"

#include <httplib.h>
#include <quazip.h>
#include <quazipfile.h>

#include <atomic>
#include <thread>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;

namespace {

// Packs the entries into a real zip file and returns its bytes. Names are stored as given, even
// with "..", which the refusal test relies on. The checks are EXPECT because ASSERT cannot be used
// in a function that returns a value.
QByteArray zipOf(const std::vector<std::pair<QString, QByteArray>>& entries)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.zip");
    {
        QuaZip zip(path);
        EXPECT_TRUE(zip.open(QuaZip::mdCreate));
        for (const auto& [name, bytes] : entries) {
            QuaZipFile file(&zip);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
            file.write(bytes);
            file.close();
        }
        // Closing writes the zip's central directory, without which the file read below would not
        // be a complete archive.
        zip.close();
    }
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Serves the archive from a local HTTP server and downloads it for real.
class WintunInstallerTest : public ::testing::Test {
protected:
    class HttpEnvironment : public TestEnvironment {
    public:
        using TestEnvironment::TestEnvironment;
        // Performs the whole request in the calling thread and reports failure through the
        // returned future instead of throwing. The number in the message is the HTTP status, or 0
        // when no response came at all.
        QFuture<void> download(const QString& url, const QString& destination) override
        {
            const QUrl parsed(url);
            httplib::Client client(parsed.host().toStdString(), parsed.port());
            const auto response = client.Get(parsed.path().toStdString());
            if (!response || response->status != 200)
                return failedFuture("download failed: " + std::to_string(response ? response->status : 0));
            // QFile does not create missing folders, so the destination's parent is made first.
            QDir().mkpath(QFileInfo(destination).absolutePath());
            QFile file(destination);
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray::fromStdString(response->body));
            return readyFuture();
        }
    };

    WintunInstallerTest() : environment(m_dir.filePath("support"))
    {
        // The one path the server knows; a request for anything else is answered with 404. The
        // handler runs on a server thread, hence the atomic counter and the lock around the
        // archive.
        m_server.Get("/builds/wintun-0.14.1.zip", [this](const httplib::Request&, httplib::Response& response) {
            ++hits;
            std::lock_guard lock(m_mutex);
            response.set_content(m_archive.toStdString(), "application/zip");
        });
        // Binding before the thread starts makes the port known to source(), and letting the
        // system choose it avoids clashes with other processes.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits for the server loop to run, so that neither a request nor the destructor's stop
        // can come before it.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stopping makes listen_after_bind return, so the join can finish. Both must happen here:
    // destroying a joinable thread ends the process, and the handler uses members that are
    // destroyed before the server.
    ~WintunInstallerTest() override
    {
        m_server.stop();
        m_thread.join();
    }

    // Sets what later requests receive; until the first call the server answers with an empty
    // body.
    void serve(const QByteArray& archive)
    {
        std::lock_guard lock(m_mutex);
        m_archive = archive;
    }

    // The hash is that of the argument, which need not be what the server sends. The kernel flag
    // is set to false so that the download path is taken whatever system the test runs on.
    WintunSource source(const QByteArray& archive)
    {
        WintunSource s;
        s.serverAddress = QStringLiteral("http://127.0.0.1:%1").arg(m_port);
        s.sha256Hex = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex();
        s.kernelProvidesTun = false;
        return s;
    }

    QString library() const { return QDir(environment.supportDirectory()).filePath("wintun/bin/amd64/wintun.dll"); }

    // The plain reason ensureWintun fails with, or "" on success.
    QString ensure(WintunInstaller& installer)
    {
        auto future = installer.ensureWintun();
        EXPECT_TRUE(testenv::waitFor(future));
        try {
            future.waitForFinished();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    QTemporaryDir m_dir;
    HttpEnvironment environment;
    std::atomic<int> hits{0};

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    QByteArray m_archive;
};

TEST_F(WintunInstallerTest, UnpacksOnlyTheLibraryOfThisArchitecture)
{
    const QByteArray archive = zipOf({{"wintun/README.md", "read me"},
                                      {"wintun/bin/x86/wintun.dll", "x86 library"},
                                      {"wintun/bin/amd64/wintun.dll", "amd64 library"}});
    serve(archive);
    WintunInstaller installer(environment, source(archive));
    auto first = installer.ensureWintun();
    // Called before the first future has been waited for, so the two calls can overlap; both must
    // succeed on a single request.
    auto second = installer.ensureWintun();
    ASSERT_TRUE(testenv::waitFor(first));
    ASSERT_TRUE(testenv::waitFor(second));
    EXPECT_NO_THROW(first.waitForFinished());
    EXPECT_NO_THROW(second.waitForFinished());
    EXPECT_EQ(hits, 1) << "concurrent calls share one download";

    QFile dll(library());
    ASSERT_TRUE(dll.open(QIODevice::ReadOnly));
    EXPECT_EQ(dll.readAll(), "amd64 library");
    EXPECT_FALSE(QFile::exists(QDir(environment.supportDirectory()).filePath("wintun/bin/x86/wintun.dll")));
    EXPECT_FALSE(QFile::exists(QDir(environment.supportDirectory()).filePath("wintun/README.md")));
    EXPECT_FALSE(QFile::exists(QDir(environment.cacheDirectory()).filePath("wintun-zip"))) << "the archive is removed";
    EXPECT_EQ(installer.wintunDirectory(), QDir(environment.supportDirectory()).filePath("wintun/bin"));

    // Now the library is on disk, so the same installer must succeed again without raising the
    // count.
    EXPECT_EQ(ensure(installer), "");
    EXPECT_EQ(hits, 1) << "a library on disk needs no download";
}

TEST_F(WintunInstallerTest, RefusesArchivesThatAreNotThePublishedOne)
{
    const QByteArray good = zipOf({{"wintun/bin/amd64/wintun.dll", "library"}});
    struct Case {
        const char* what;
        QByteArray served;
        QByteArray published;
        QString error;
    };
    // In the third case the first entry is a valid library, yet the whole archive must be refused
    // and nothing of it left behind.
    const Case cases[] = {
        {"wrong hash", good, zipOf({{"wintun/bin/amd64/wintun.dll", "other"}}),
         "the WinTUN archive does not match its published SHA-256"},
        {"no library for this architecture", zipOf({{"wintun/bin/arm64/wintun.dll", "arm"}}), {},
         "the WinTUN archive has no wintun/bin/amd64/wintun.dll"},
        {"entry leaving the target", zipOf({{"wintun/bin/amd64/wintun.dll", "library"}, {"wintun/../../evil.dll", "x"}}),
         {}, "the WinTUN archive holds an entry outside its folder: wintun/../../evil.dll"},
        {"not an archive", "<html>blocked</html>", {}, "the WinTUN archive cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serve(c.served);
        // Without published bytes the hash is taken from the served ones, so it matches and the
        // refusal has to come from the content. Only the first case fails on the hash.
        WintunInstaller installer(environment, source(c.published.isEmpty() ? c.served : c.published));
        EXPECT_EQ(ensure(installer), c.error);
        EXPECT_FALSE(QFile::exists(library()));
        // Where the escaping entry would land: support/wintun/../../evil.dll resolves to evil.dll
        // beside the support directory.
        EXPECT_FALSE(QFile::exists(m_dir.filePath("evil.dll")));
        EXPECT_FALSE(QFile::exists(QDir(environment.cacheDirectory()).filePath("wintun-zip")));
    }
}

TEST_F(WintunInstallerTest, DownloadFailurePassesThroughAndTheNextCallTriesAgain)
{
    // The extra path segment leads to an address the server has no handler for, which gives the
    // 404.
    WintunInstaller installer(environment, [this] {
        WintunSource s = source({});
        s.serverAddress += "/missing";
        return s;
    }());
    EXPECT_EQ(ensure(installer), "download failed: 404");
    EXPECT_EQ(ensure(installer), "download failed: 404") << "a failed run is not remembered";
}

// The server has no archive to offer and the hash is that of empty bytes, so success with zero
// hits shows that the installer asked for nothing.
TEST_F(WintunInstallerTest, KernelTunNeedsNoDriver)
{
    WintunSource s = source({});
    s.kernelProvidesTun = true;
    WintunInstaller installer(environment, s);
    EXPECT_EQ(ensure(installer), "");
    EXPECT_EQ(hits, 0);
}

// Calls the unpacking step directly. The archive lies on an ordinary disk, so reading it works and
// the failure comes from writing the library.
TEST(WintunLibrary, OnAFullDiskTheInstalledLibraryStays)
{
    testenv::FullFileSystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    QTemporaryDir dir;
    const QString archive = dir.filePath("wintun.zip");
    ASSERT_TRUE(testenv::FullFileSystem::writeOriginal(archive, zipOf({{"wintun/bin/amd64/wintun.dll", "new library"}})));
    const QString library = disk.filePath("wintun/bin/amd64/wintun.dll");
    ASSERT_TRUE(testenv::FullFileSystem::writeOriginal(library, "old library"));
    // Filled after the old library has been stored, as that write needs room too.
    disk.fill();
    try {
        WintunInstaller::extractLibrary(archive, disk.filePath({}), "amd64");
        // Reached only if no exception came, which would mean a failed write had passed for
        // success.
        ADD_FAILURE() << "the library was reported as written";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("cannot write " + library)) << error.what();
    }
    EXPECT_EQ(testenv::FullFileSystem::contentOf(library), "old library");
}

}  // namespace
