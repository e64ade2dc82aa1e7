/*
 * Runs the self-update from the daily timer to the start of the installer. A check asks the feed
 * for a newer release; handleUpdate then keeps, replaces or discards the recorded installer, and
 * downloadAndRecord fetches a new one. The preferences hold what must survive a restart (switch,
 * check time, skipped version, installer path and digest), while m_current mirrors part of it for
 * subscribers. m_check is set exactly while a check runs, and finishCheck ends each one.
 * Installing is a separate call that verifies the file once more.
 */
#include "app/frame/updates/auto_update_service.h"

#include "app/base/app_directories.h"
#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/preference_store.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/frame/updates/installer_file.h"
#include "app/frame/updates/version_compare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kaliro::frame {
namespace {

using std::chrono::milliseconds;

const QString kDigestMismatch = QStringLiteral("the installer's SHA-256 does not match the release");

QString hoursAndMinutes(milliseconds wait)
{
    // Whole minutes, rounded down: a wait of 90 minutes and 59 seconds gives "1h 30m".
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(wait).count();
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

// Whether the file has the digest (any file when none is known); an unreadable file has none.
QFuture<bool> hasDigest(const QString& path, const std::optional<QByteArray>& sha256)
{
    if (!sha256)
        return QtFuture::makeReadyFuture(true);
    Completer<bool> matches;
    // The expected digest is copied into the callback, since the reference passed in may be gone
    // by the time the file has been read.
    whenFinished(sha256OfFile(path), QCoreApplication::instance(), [expected = *sha256, matches](Outcome<QByteArray> actual) {
        matches.succeed(actual.ok() && *actual.value == expected);
    });
    return matches.future();
}

}  // namespace

AutoUpdateService::AutoUpdateService(QString currentVersion, core_control::FileDownloader& fileDownloader, PreferenceStore& prefs,
                                     AutoUpdateOptions options, QObject* parent)
    : QObject(parent),
      m_currentVersion(std::move(currentVersion)),
      m_fileDownloader(fileDownloader),
      m_prefs(prefs),
      m_options(std::move(options)),
      m_feed(m_options.feedUrl, m_options.requireHttps, this)
{
    // Fills m_current from the preferences first, so that the state is right even when the switch
    // is off and nothing starts.
    publish(false);
    if (autoUpdate())
        start();
}

AutoUpdateService::~AutoUpdateService() = default;

void AutoUpdateService::start()
{
    // The timer's existence is the mark of a running service; stop() clears it, so a later start()
    // arms it again.
    if (m_timer)
        return;
    appLogger().info(QStringLiteral("Starting auto-update service"));
    // The first tick comes when the next check is due, not a whole day after a start
    // that followed a recent check.
    milliseconds firstWait = kCheckInterval;
    if (shouldCheckNow()) {
        checkAndUpdate();
    } else {
        firstWait = timeUntilNextCheck();
        appLogger().info(QStringLiteral("Last check was recent, next check in: ") + hoursAndMinutes(firstWait));
    }
    m_timer = m_options.makeTimer();
    m_timer->setOnTimeout([this] {
        checkAndUpdate();
        // The timer fires once per start, so each tick has to arm the next one.
        m_timer->start(kCheckInterval);
    });
    m_timer->start(firstWait);
    appLogger().info(QStringLiteral("Auto-update service scheduled to check daily"));
}

void AutoUpdateService::stop()
{
    appLogger().info(QStringLiteral("Stopping auto-update service"));
    // Ends the schedule only. A check or download already under way runs on and still publishes
    // its result.
    m_timer.reset();
}

void AutoUpdateService::dispose()
{
    stop();
    // A stream of its own from now on: the subscriptions to the old one hear no more.
    m_state = ReplayStream<AutoUpdateState>(m_current);
}

void AutoUpdateService::publish(bool notice)
{
    m_current.autoUpdate = autoUpdate();
    // Derived from m_check, so m_check must be set or cleared before publish is called, or
    // subscribers see the wrong value.
    m_current.checking = m_check != nullptr;
    m_current.installerPath = m_prefs.downloadedInstallerPath();
    // The count makes a notice differ from the state before it even when nothing else in the state
    // changed.
    if (notice)
        ++m_current.installerNotices;
    m_state.publish(m_current);
}

bool AutoUpdateService::autoUpdate() const
{
    return m_prefs.autoUpdate();
}

void AutoUpdateService::setAutoUpdate(bool enable)
{
    m_prefs.setAutoUpdate(enable);
    publishNotice();
    // The stored preference decides, not the argument, so the service follows what a restart would
    // read.
    if (autoUpdate()) {
        start();
        appLogger().info(QStringLiteral("Auto-update enabled - will check daily for updates"));
    } else {
        stop();
        appLogger().info(QStringLiteral("Auto-update disabled"));
    }
}

bool AutoUpdateService::shouldCheckNow() const
{
    // A recorded installer makes the check due at once, whatever the last check's time, so that it
    // is compared with the feed's current release.
    if (m_prefs.downloadedInstallerPath())
        return true;
    const std::optional<qint64> last = m_prefs.lastUpdateCheckTime();
    if (!last)
        return true;
    const milliseconds since(m_options.now() - *last);
    // A check 5 hours ago is not due, one exactly 24 hours ago is, and one dated an hour ahead
    // gives minus 1 hour and is due too.
    return since < milliseconds::zero() || since >= kCheckInterval;
}

milliseconds AutoUpdateService::timeUntilNextCheck() const
{
    const std::optional<qint64> last = m_prefs.lastUpdateCheckTime();
    if (!last)
        return milliseconds::zero();
    const milliseconds wait = milliseconds(*last - m_options.now()) + kCheckInterval;
    // With the last check 5 hours ago the wait is -5 + 24 = 19 hours. After 30 hours it would be
    // -6 and becomes zero; a check dated 2 hours ahead would give 26 and is held to 24.
    return std::clamp<milliseconds>(wait, milliseconds::zero(), kCheckInterval);
}

QFuture<UpdateCheckResult> AutoUpdateService::checkAndUpdate()
{
    if (m_check)
        return m_check->future();
    // Set before the feed is asked, so that calls made meanwhile join this check. The future is
    // taken here too, because finishCheck clears m_check.
    m_check = std::make_shared<SharedResult<UpdateCheckResult>>();
    QFuture<UpdateCheckResult> result = m_check->future();
    publish(false);
    appLogger().info(QStringLiteral("checkAndUpdate"));
    whenFinished(m_feed.findUpdate(m_currentVersion, QLatin1String(kInstallerAssetName)), this,
                 [this](Outcome<std::optional<ReleaseUpdate>> found) {
                     if (!found.ok()) {
                         const QString reason = errorText(found.error);
                         appLogger().error(QStringLiteral("Error checking for updates"), reason);
                         // An unreadable feed still counts as a check made: the time is stored,
                         // and the next regular attempt waits its turn.
                         return finishCheck({UpdateCheckResult::Kind::failed, {}, reason}, true);
                     }
                     if (!*found.value) {
                         setAvailableVersion(std::nullopt);
                         return finishCheck({UpdateCheckResult::Kind::noUpdate, {}, {}}, true);
                     }
                     const ReleaseUpdate update = **found.value;
                     QFuture<void> handled;
                     // An exception thrown right here must also reach finishCheck. Otherwise
                     // m_check would stay set, and every later call would join a check that never
                     // ends.
                     try {
                         handled = handleUpdate(update);
                     } catch (...) {
                         handled = failedFuture(std::current_exception());
                     }
                     whenFinished(handled, this, [this, version = update.version](Outcome<void> done) {
                         if (done.ok())
                             return finishCheck({UpdateCheckResult::Kind::update, version, {}}, true);
                         const QString reason = errorText(done.error);
                         appLogger().error(QStringLiteral("_checkAndUpdate"), reason);
                         // Here the check time is not stored, so the previous one keeps deciding
                         // when the next check is due.
                         finishCheck({UpdateCheckResult::Kind::failed, {}, reason}, false);
                     });
                 });
    return result;
}

void AutoUpdateService::finishCheck(UpdateCheckResult result, bool storeCheckTime)
{
    if (storeCheckTime)
        m_prefs.setLastUpdateCheckTime(m_options.now());
    // m_check is cleared before anyone is told: the published state then shows no check under way,
    // and a caller that reacts to the result with a new check starts one instead of joining this
    // finished one.
    const auto check = std::move(m_check);
    m_check.reset();
    publish(false);
    check->succeed(std::move(result));
}

QFuture<void> AutoUpdateService::handleUpdate(const ReleaseUpdate& update)
{
    const QString& version = update.version;
    const std::optional<QString> path = m_prefs.downloadedInstallerPath();
    if (!path)
        return downloadAndRecord(update);
    // The recorded file's version comes from its path. One without a readable version is unequal
    // to the release's and is replaced as well.
    if (installerVersion(*path) != version) {
        appLogger().debug(QStringLiteral("local apk not newest, delete it ") + *path);
        discardInstaller();
        return downloadAndRecord(update);
    }
    if (m_prefs.skipVersion() == version) {
        appLogger().debug(QStringLiteral("skip this version, delete local apk ") + *path);
        discardInstaller();
        return doneFuture();
    }
    // The waiting installer must still be the release's file before it is offered again.
    QFuture<bool> intact = QFileInfo::exists(*path) ? hasDigest(*path, update.sha256) : QtFuture::makeReadyFuture(false);
    return flow(this, intact)
        .then([this, update](bool same) {
            // A missing file arrives here as false too, so a lost installer and a changed one are
            // both dropped and downloaded again.
            if (!same) {
                dropChangedInstaller();
                return downloadAndRecord(update);
            }
            // Stores the digest the feed gives now, because installDownloadedUpdate has only the
            // stored one to check against. Without one from the feed, the stored digest is left as
            // it is.
            if (update.sha256)
                m_prefs.setDownloadedInstallerDigest(QString::fromLatin1(update.sha256->toHex()));
            setAvailableVersion(update.version);
            appLogger().debug(QStringLiteral("local apk is newest, notify listeners"));
            publishNotice();
            return doneFuture();
        })
        .future();
}

QFuture<void> AutoUpdateService::downloadAndRecord(const ReleaseUpdate& update)
{
    // The check itself still ends as an update found; only the download and the announcement are
    // left out.
    if (m_prefs.skipVersion() == update.version) {
        appLogger().debug(QStringLiteral("skip this version, no need to download"));
        setAvailableVersion(std::nullopt);
        return doneFuture();
    }
    setAvailableVersion(update.version);
    if (!m_options.downloadInstallers)
        return doneFuture();
    // Set for the length of the download and reset in the callback whether it worked or not, so
    // that the state never stays at downloading.
    m_current.downloadingVersion = update.version;
    publishNotice();
    Completer<void> done;
    whenFinished(downloadInstaller(update).result(), this, [this, done](Outcome<void> downloaded) {
        // A failed download is only logged: the check still counts as made.
        if (!downloaded.ok())
            appLogger().error(QStringLiteral("Error downloading update"), errorText(downloaded.error));
        m_current.downloadingVersion.reset();
        publishNotice();
        done.succeed();
    });
    return done.future();
}

Task<void> AutoUpdateService::downloadInstaller(const ReleaseUpdate& update)
{
    // The version names the file: only a plain version may become part of a path.
    if (!isComparableVersion(update.version))
        return Task<void>::failed(this, QStringLiteral("not a version: ") + update.version);
    // The steps can run after this call has returned, so they work on copies and not on the
    // caller's update.
    const QString dest = QDir(appCacheDirPath()).filePath(installerFileName(update.version));
    const std::optional<QByteArray> sha256 = update.sha256;
    const QString url = update.downloadUrl;
    // Two steps: the file fetched, then its digest checked and the installer recorded.
    Task<void> task(this, [this, url, dest, sha256](const TaskControl& control) {
        control.report({0, 2, {}});
        return flow(this, m_fileDownloader.download(url, dest))
            .then([control, dest, sha256] {
                control.report({1, 2, {}});
                return hasDigest(dest, sha256);
            })
            .then([this, control, dest, sha256](bool intact) {
                // A cancelled download records nothing and leaves no file.
                if (!intact || control.isCancelled()) {
                    // The file goes in both cases, but only a wrong digest fails the task; a
                    // cancelled one simply ends here.
                    QFile::remove(dest);
                    if (!intact)
                        throw Error(kDigestMismatch);
                    return;
                }
                m_prefs.setDownloadedInstallerPath(dest);
                // Path and digest are written as a pair. Without a published digest the stored one
                // is cleared, or the new file would later be checked against an earlier
                // installer's.
                m_prefs.setDownloadedInstallerDigest(sha256 ? std::optional(QString::fromLatin1(sha256->toHex())) : std::nullopt);
                control.report({2, 2, {}});
            })
            .future();
    });
    // The task is returned already started; the caller only follows or cancels it.
    task.start();
    return task;
}

void AutoUpdateService::discardInstaller()
{
    const std::optional<QString> path = m_prefs.downloadedInstallerPath();
    if (!path)
        return;
    // The path comes from the preferences and may name some other file. Such a file is left alone,
    // and only its record is dropped.
    if (isOwnInstaller(*path, appCacheDirPath()))
        QFile::remove(*path);
    else
        appLogger().warning(QStringLiteral("Not deleting a recorded installer outside the cache directory: ") + *path);
    // The record is cleared before the notice goes out: a subscriber that answers by calling
    // pendingInstaller then finds no path, and the two do not call each other again.
    m_prefs.setDownloadedInstallerPath(std::nullopt);
    m_prefs.setDownloadedInstallerDigest(std::nullopt);
    publishNotice();
}

std::optional<PendingInstaller> AutoUpdateService::pendingInstaller()
{
    const std::optional<QString> path = m_prefs.downloadedInstallerPath();
    if (!path)
        return std::nullopt;
    if (m_options.downloadInstallers && isOwnInstaller(*path, appCacheDirPath()) && QFileInfo::exists(*path)) {
        const std::optional<QString> version = installerVersion(*path);
        // Once the update is installed, the file's version equals the running one, so the leftover
        // installer falls through to the discard below.
        if (version && *version != m_currentVersion && isNewerVersion(*version, m_currentVersion) == true)
            return PendingInstaller{*version, *path};
    }
    discardInstaller();
    return std::nullopt;
}

void AutoUpdateService::skipVersion(const QString& version)
{
    m_prefs.setSkipVersion(version);
    // Discards whichever installer is recorded, without comparing its version with the skipped
    // one.
    discardInstaller();
    if (m_current.availableVersion == version)
        setAvailableVersion(std::nullopt);
}

QFuture<void> AutoUpdateService::installDownloadedUpdate()
{
    const std::optional<QString> recorded = m_prefs.downloadedInstallerPath();
    if (!recorded || !isOwnInstaller(*recorded, appCacheDirPath()) || !QFileInfo::exists(*recorded))
        return failedFuture(Error(QStringLiteral("No installer found")));
    const QString path = *recorded;
    const std::optional<QString> digest = m_prefs.downloadedInstallerDigest();
    // With no stored digest hasDigest answers true, so the installer then starts without a
    // comparison.
    return flow(this, hasDigest(path, digest ? std::optional(QByteArray::fromHex(digest->toLatin1())) : std::nullopt))
        .then([this, path](bool same) {
            if (!same) {
                dropChangedInstaller();
                throw Error(kDigestMismatch);
            }
            // The launch comes before the exit: if it throws, the program keeps running and the
            // returned future carries the error.
            m_options.launcher->start(QDir::toNativeSeparators(path).toStdString());
            if (m_options.exitApp)
                m_options.exitApp();
        })
        .future();
}

void AutoUpdateService::dropChangedInstaller()
{
    appLogger().error(QStringLiteral("Error verifying update"), kDigestMismatch);
    discardInstaller();
}

void AutoUpdateService::setAvailableVersion(std::optional<QString> version)
{
    // A check that finds the same release again raises no new notice here.
    if (version == m_current.availableVersion)
        return;
    m_current.availableVersion = std::move(version);
    publishNotice();
}

}  // namespace kaliro::frame
