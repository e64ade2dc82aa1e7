/*
 * Gives the update tests a service whose clock, timer, launcher and exit are replaced by things
 * the test sets or reads, with the feed coming from a FeedServer. SetUp points the app's cache at
 * a temporary directory and TearDown lifts that again. options() ties the replacements to members
 * of the fixture and makeService() builds a service from them, so a service must be gone before
 * the fixture is. Time stands still unless a test moves `now`, and a timeout comes only from
 * calling fire() on the timer in lastTimer.
 */
#pragma once

#include "app/base/app_directories.h"
#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/frame/updates/auto_update_service.h"
#include "app/frame/updates/tests/feed_server.h"
#include "app/frame/updates/tests/no_core_handlers.h"
#include "tests/support/log_recorder.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <mutex>

namespace kaliro::frame::testing {

using namespace std::chrono_literals;

class FakeTimer : public SingleShotTimer {
public:
    explicit FakeTimer(std::vector<std::chrono::milliseconds>& starts) : m_starts(starts) {}
    void setOnTimeout(std::function<void()> onTimeout) override { m_onTimeout = std::move(onTimeout); }
    // Keeps the requested wait instead of waiting; starting again appends another entry, so the
    // list shows every delay in order.
    void start(std::chrono::milliseconds wait) override
    {
        m_starts.push_back(wait);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void fire()
    {
        // Cleared before the callback runs: a callback that calls start() again must leave the
        // timer active, and clearing afterwards would undo that.
        m_active = false;
        m_onTimeout();
    }

private:
    // Owned by the fixture and shared by all its timers, so waits of a replaced timer stay
    // readable.
    std::vector<std::chrono::milliseconds>& m_starts;
    std::function<void()> m_onTimeout;
    bool m_active = false;
};

class RecordingLauncher : public InstallerLauncher {
public:
    void start(const std::string& path) override
    {
        // Thrown before the path is recorded, so `started` holds only the launches that were
        // accepted.
        if (!refusal.empty())
            throw std::runtime_error(refusal);
        started.push_back(QString::fromStdString(path));
    }
    QStringList started;
    std::string refusal;
};

using testenv::LogRecorder;

// A cache directory, a preferences file, the feed server, the clock, the timer and
// the launcher; services made over them.
class UpdateTest : public ::testing::Test {
protected:
    static constexpr qint64 kNow = 1'800'000'000'000;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("cache"));
        setAppCacheDirOverride(cacheDir());
    }
    void TearDown() override { setAppCacheDirOverride({}); }

    QString cacheDir() const { return m_dir.filePath(QStringLiteral("cache")); }
    QString inCache(const QString& name) const { return QDir(cacheDir()).filePath(name); }
    PreferenceStore& prefs() { return *m_prefs; }
    // A fresh preferences file holding `stored`.
    void resetPrefs(const QJsonObject& stored = {})
    {
        // Destroys the previous store, so a reference taken earlier from prefs() dangles; call
        // this before making the service that is to use it.
        m_prefs = std::make_unique<PreferenceStore>(
            std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), stored));
    }

    AutoUpdateOptions options(bool downloadInstallers = true)
    {
        AutoUpdateOptions o;
        o.feedUrl = server.feedUrl();
        o.requireHttps = false;
        o.downloadInstallers = downloadInstallers;
        // Reads the member on each call, so a test can move the time under a service that already
        // exists.
        o.now = [this] { return now; };
        o.makeTimer = [this] {
            auto timer = std::make_unique<FakeTimer>(timerStarts);
            // Not owning: it points at the newest timer made and is valid only while that timer's
            // owner keeps it.
            lastTimer = timer.get();
            return timer;
        };
        o.launcher = launcher;
        o.exitApp = [this] { ++exits; };
        return o;
    }
    std::unique_ptr<AutoUpdateService> makeService(const QString& version = QStringLiteral("1.4.2"), bool downloadInstallers = true)
    {
        return std::make_unique<AutoUpdateService>(version, downloader, *m_prefs, options(downloadInstallers));
    }

    // A feed of one release with the installer asset and its digest.
    static QString oneRelease(const QString& tag, const QString& digest = QStringLiteral("sha256:{sha256}"))
    {
        // Only %1 and %2 are filled here, in a single arg() call, so a "%2" inside the tag would
        // stay as it is. The names in braces are left in the text.
        return QStringLiteral(R"([{"tag_name": "%1", "prerelease": false, "assets": [
                {"name": "KaliroInstaller.exe", "browser_download_url": "{installer}", "digest": "%2"}]}])")
            .arg(tag, digest);
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    FeedServer server;
    qint64 now = kNow;
    std::vector<std::chrono::milliseconds> timerStarts;
    FakeTimer* lastTimer = nullptr;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    int exits = 0;

private:
    // Declared before m_prefs, whose initializer already asks it for a path.
    QTemporaryDir m_dir;
    std::unique_ptr<PreferenceStore> m_prefs = std::make_unique<PreferenceStore>(
        std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), QJsonObject()));
    NoCoreHandlers m_handlers;
    core_control::CoreClient m_coreClient;

protected:
    // Declared after the handlers and the client it is built from, so it is also destroyed before
    // them.
    core_control::FileDownloader downloader{m_handlers, m_coreClient};
};

}  // namespace kaliro::frame::testing
