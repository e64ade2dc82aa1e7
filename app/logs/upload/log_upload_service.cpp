/*
 * Collects logs on worker threads, signs and uploads them, and deletes the files that were sent
 * only after the upload succeeded. A periodic run goes from uploadNow through collectLogs to
 * attempt and uploadPayload, with one retry after a pause, and its failures are only logged. Debug
 * uploads take their own path through sendDebugLogs, wait for each other in turn and report their
 * outcome to the caller. Without a signing key neither path reads a log file.
 */
#include "app/logs/upload/log_upload_service.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/logs/diagnostics/diagnostic_logger.h"
#include "app/logs/diagnostics/rotating_log_file.h"
#include "app/logs/upload/log_archive.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace kaliro::logs {
namespace {

std::unique_ptr<LogUploadService> g_service;

void logMissingKeyOnce()
{
    static std::atomic<bool> logged{false};
    // exchange() returns the former value, so just the first caller logs, even when several
    // threads arrive together.
    if (!logged.exchange(true))
        appLogger().info(QStringLiteral("Log upload is off: this build has no signing key"));
}

// The collected "latest.txt" goes aside before the logger opens a new one, so that no
// later entry lands in a file a successful upload deletes.
void setLatestAside(const QString& directory, QStringList& taken)
{
    // Must be spelled like the collected paths, which are absolute file paths, or indexOf() would
    // not find it.
    const QString latest = QDir(directory).absoluteFilePath(QStringLiteral("latest.txt"));
    const qsizetype at = taken.indexOf(latest);
    if (at < 0)
        return;
    const QString aside = freeRotatedLogPath(directory, QDate::currentDate());
    // The list takes the new name, so the later deletion hits the file set aside and not the fresh
    // "latest.txt".
    if (QFile::rename(latest, aside))
        taken[at] = aside;
    else
        taken.removeAt(at);  // left for the next collection rather than deleted unsent
}

// Logs the directory's files, then the directory's archive or none.
std::optional<QString> appLogArchive(const QString& directory, QStringList& deleteAfterUpload)
{
    const std::shared_ptr<DiagnosticLogger> logger = diagnosticLogger();
    const bool wasOpen = logger->isOpen();
    // Closed before packing, so that no entry is written while the files are read and "latest.txt"
    // is renamed.
    logger->close();
    std::optional<QString> archive;
    // A failure is caught here so that the logger is still opened again and the core logs are
    // still collected.
    try {
        LogDirectoryCollection collection = zipLogDirectory(directory, LogMarker::appLog, true);
        setLatestAside(directory, collection.deleteAfterUpload);
        if (collection.tooLarge)
            deleteLogFiles(collection.deleteAfterUpload);  // it could never be sent
        else
            deleteAfterUpload += collection.deleteAfterUpload;
        archive = collection.archive;
    } catch (const std::exception& error) {
        appLogger().error(QStringLiteral("Error collecting app log data: ") + QString::fromUtf8(error.what()));
    }
    // A logger that was already closed before the collection stays closed.
    if (wasOpen)
        recreateDiagnosticLoggerIfStill(logger);
    return archive;
}

}  // namespace

LogUploadService::LogUploadService(QString appLogsDirectory, QString tunnelLogsDirectory, LogUploadSettings settings,
                                   LogUploadEnvironment environment, QObject* parent)
    : QObject(parent), m_appLogs(std::move(appLogsDirectory)), m_tunnelLogs(std::move(tunnelLogsDirectory)),
      m_settings(std::move(settings)), m_env(std::move(environment)), m_periodic(m_env.makeTimer()), m_pause(m_env.makeTimer())
{
    m_periodic->setOnTimeout([this] {
        // Started again before the upload, so the interval counts from the start of a run and not
        // from its end.
        m_periodic->start(m_env.interval);
        uploadNow();
    });
}

LogUploadService::~LogUploadService() = default;

void LogUploadService::start()
{
    appLogger().debug(QStringLiteral("LogUploadService starts"));
    startPeriodicUpload();
}

void LogUploadService::startPeriodicUpload()
{
    // Calling this again begins a new interval. The first upload does not wait for the timer.
    m_periodic->stop();
    uploadNow();
    m_periodic->start(m_env.interval);
    appLogger().info(QStringLiteral("Periodic log upload started - interval: %1 minutes")
                         .arg(std::chrono::duration_cast<std::chrono::minutes>(m_env.interval).count()));
}

void LogUploadService::stopPeriodicUpload()
{
    // Stops only the interval timer; an upload under way goes on, its retry included.
    m_periodic->stop();
    appLogger().info(QStringLiteral("Periodic log upload stopped"));
}

bool LogUploadService::periodicUploadActive() const { return m_periodic->isActive(); }

LogUploadPayload LogUploadService::payloadWith(const QString& appLog, const QString& tunnelLog, const std::optional<QString>& reason) const
{
    // deviceInfo may be unset in the environment, and the field is then empty.
    return LogUploadPayload{
        m_env.version, sanitizedPlatformName(), m_env.buildNumber, appLog, tunnelLog, m_env.deviceInfo ? m_env.deviceInfo() : QString(),
        reason};
}

QFuture<std::optional<CollectedLogs>> LogUploadService::collectLogs()
{
    if (m_settings.signingKey.isEmpty()) {
        logMissingKeyOnce();
        // uploadNow treats this empty result like a directory without logs.
        return QtFuture::makeReadyFuture(std::optional<CollectedLogs>());
    }
    // The environment is asked here, on the calling thread. The worker below gets copies and does
    // not touch the service object.
    const QStringList keep = m_env.runningCoreFiles();
    const LogUploadPayload base = payloadWith({}, {}, std::nullopt);
    return QtConcurrent::run([base, keep, appLogs = m_appLogs, tunnelLogs = m_tunnelLogs]() -> std::optional<CollectedLogs> {
        QStringList deleteAfterUpload;
        const std::optional<QString> appLog = appLogArchive(appLogs, deleteAfterUpload);
        // Unlike the application logs, one file is spared here and the running core's files are
        // kept.
        LogDirectoryCollection tunnel = zipLogDirectory(tunnelLogs, LogMarker::coreLog, false, keep);
        if (tunnel.tooLarge)
            deleteLogFiles(tunnel.deleteAfterUpload);
        else
            deleteAfterUpload += tunnel.deleteAfterUpload;
        // With nothing to send, the list of files is dropped too, so they stay on disk. One
        // archive is enough for an upload; the other field is then empty.
        if (appLog.value_or(QString()).isEmpty() && tunnel.archive.value_or(QString()).isEmpty())
            return std::nullopt;
        LogUploadPayload payload = base;
        payload.appLog = appLog.value_or(QString());
        payload.tunnelLog = tunnel.archive.value_or(QString());
        return CollectedLogs{payload, deleteAfterUpload};
    });
}

QFuture<void> LogUploadService::uploadPayload(const LogUploadPayload& payload)
{
    // A body of two full archives is some 27 MB of text: written and signed off the UI thread.
    auto request = QtConcurrent::run([payload, settings = m_settings, version = m_env.version] {
        // The text is built once and used for both the signature and the request, so the two
        // cannot differ.
        const QString body = logUploadBody(payload);
        return LogUploadRequest{body, version, logUploadSignature(body, settings.signingKey), settings.caCertificate, settings.url};
    });
    Completer<void> sent;
    whenFinished(request, this, [this, sent](const Outcome<LogUploadRequest>& made) {
        // Catches a failed signing step as well as a throw from the upload call itself, so that
        // the returned future is settled in both cases.
        try {
            if (!made.ok())
                std::rethrow_exception(made.error);
            whenFinished(m_env.upload(*made.value), this, [sent](const Outcome<void>& uploaded) {
                if (!uploaded.ok())
                    return sent.fail(uploaded.error);
                appLogger().info(QStringLiteral("Log upload successful"));
                sent.succeed();
            });
        } catch (...) {
            sent.fail(std::current_exception());
        }
    });
    return sent.future();
}

QFuture<void> LogUploadService::uploadNow()
{
    // A call during a run joins it: a timer tick while a retry is pending gets the same future and
    // starts no second collection.
    if (m_run && !m_run->isSettled())
        return m_run->future();
    auto run = std::make_shared<SharedResult<void>>();
    m_run = run;
    whenFinished(collectLogs(), this, [this, run](const Outcome<std::optional<CollectedLogs>>& collected) {
        if (!collected.ok()) {
            appLogger().error(QStringLiteral("Error collecting log data: ") + errorText(collected.error));
            // The future only tells that the run has ended, so a failed collection counts as
            // success here.
            return run->succeed();
        }
        if (!*collected.value) {
            appLogger().debug(QStringLiteral("No logs"));
            return run->succeed();
        }
        whenFinished(attempt(std::make_shared<CollectedLogs>(**collected.value), 1), this, [run](const Outcome<void>&) { run->succeed(); });
    });
    return run->future();
}

QFuture<void> LogUploadService::attempt(std::shared_ptr<CollectedLogs> logs, int number)
{
    Completer<void> done;
    whenFinished(uploadPayload(logs->payload), this, [this, logs, number, done](const Outcome<void>& sent) {
        if (sent.ok()) {
            // Only now: after a failed run the next one sends the same files again.
            QThreadPool::globalInstance()->start([files = logs->deleteAfterUpload, done] {
                // The run ends only after the deletion, so the next one cannot collect files that
                // are about to disappear.
                deleteLogFiles(files);
                done.succeed();
            });
            return;
        }
        appLogger().error(QStringLiteral("Upload attempt %1 failed: ").arg(number) + errorText(sent.error));
        // Attempts count from 1: a first failure leads to the pause and attempt 2, and a second
        // failure ends the run with the files still in place.
        if (number >= 2)
            return done.succeed();
        // One timer is enough because uploadNow allows a single run at a time. The retry sends the
        // logs already collected and reads no directory again.
        m_pause->setOnTimeout(
            [this, logs, done] { whenFinished(attempt(logs, 2), this, [done](const Outcome<void>&) { done.succeed(); }); });
        m_pause->start(m_env.retryPause);
    });
    return done.future();
}

QFuture<DebugUploadResult> LogUploadService::uploadDebugLogs(const QString& directory, const QString& reason)
{
    Completer<DebugUploadResult> done;
    std::shared_ptr<SharedResult<void>> previous = m_debugTurn;
    auto turn = std::make_shared<SharedResult<void>>();
    // Each call leaves its own turn for the next one to wait on, so a third upload waits for the
    // second, not the first.
    m_debugTurn = turn;
    // A guarded pointer, because the service may be gone by the time the turn comes.
    auto run = [self = QPointer<LogUploadService>(this), directory, reason, done, turn] {
        if (!self)
            return turn->succeed();
        whenFinished(self->sendDebugLogs(directory, reason), self.data(), [done, turn](const Outcome<DebugUploadResult>& outcome) {
            if (outcome.ok())
                done.succeed(*outcome.value);
            else
                done.fail(outcome.error);
            // The turn ends after a failure too, or the uploads queued behind it would never
            // start.
            turn->succeed();
        });
    };
    if (previous && !previous->isSettled())
        whenFinished(previous->future(), this, [run](const Outcome<void>&) { run(); });
    else
        run();
    return done.future();
}

QFuture<DebugUploadResult> LogUploadService::sendDebugLogs(const QString& directory, const QString& reason)
{
    if (m_settings.signingKey.isEmpty()) {
        logMissingKeyOnce();
        // Here the caller is waiting for an outcome, so a missing key is an error and not an empty
        // result.
        return failedFuture<DebugUploadResult>(Error(QStringLiteral("this build cannot upload logs")));
    }
    const QStringList keep = m_env.runningCoreFiles();
    // Packs each non-empty file without looking for a marker and takes all but the running core's
    // files for deletion.
    auto collected = QtConcurrent::run([directory, keep] { return zipLogDirectory(directory, LogMarker::any, true, keep); });
    Completer<DebugUploadResult> done;
    whenFinished(collected, this, [this, reason, done](const Outcome<LogDirectoryCollection>& outcome) {
        if (!outcome.ok())
            return done.fail(outcome.error);
        const LogDirectoryCollection& collection = *outcome.value;
        // Too large and nothing to send are results, not errors, and neither deletes a file.
        if (collection.tooLarge)
            return done.succeed(DebugUploadResult::tooLarge);
        if (collection.archive.value_or(QString()).isEmpty())
            return done.succeed(DebugUploadResult::nothingToSend);
        // The debug archive travels in the core-log field, with the application-log field empty.
        whenFinished(uploadPayload(payloadWith(QString(), *collection.archive, reason)), this,
                     [files = collection.deleteAfterUpload, done](const Outcome<void>& sent) {
                         // There is no retry here: the error goes to the caller and the files
                         // stay.
                         if (!sent.ok())
                             return done.fail(sent.error);
                         deleteLogFiles(files);
                         done.succeed(DebugUploadResult::sent);
                     });
    });
    return done.future();
}

LogUploadService* logUploadService() { return g_service.get(); }

// Destroys the service held before, if there was one.
void setLogUploadService(std::unique_ptr<LogUploadService> service) { g_service = std::move(service); }

// Leaves the global pointer null, so logUploadService() returns null from then on and the caller
// owns the service.
std::unique_ptr<LogUploadService> takeLogUploadService() { return std::move(g_service); }

}  // namespace kaliro::logs
