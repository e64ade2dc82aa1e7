#pragma once

#include "app/base/shared_result.h"
#include "app/base/single_shot_timer.h"
#include "app/logs/upload/log_upload_payload.h"

#include <QFuture>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kaliro::logs {

// What the core is asked to post (its UploadLog call).
struct LogUploadRequest {
    QString body;
    QString version;
    QString secret;  // the signature
    QByteArray ca;  // PEM of the endpoint's CA; empty: the system's roots
    QString url;
};
using LogUploader = std::function<QFuture<void>(const LogUploadRequest&)>;

// Fixed by the build (never logged or shown).
struct LogUploadSettings {
    QString url;
    QByteArray signingKey;  // empty: nothing is collected or sent
    QByteArray caCertificate;  // PEM; empty: the system's roots
};

// What the service needs of the rest of the application, handed down by the start-up.
struct LogUploadEnvironment {
    QString version;
    QString buildNumber;
    LogUploader upload;
    // The files the running core writes (never deleted: the rest of its output would go).
    std::function<QStringList()> runningCoreFiles = [] { return QStringList(); };
    std::function<QString()> deviceInfo;
    std::function<std::unique_ptr<SingleShotTimer>()> makeTimer = [] { return std::make_unique<QtSingleShotTimer>(); };
    std::chrono::milliseconds interval = std::chrono::minutes(300);
    std::chrono::milliseconds retryPause = std::chrono::seconds(30);
};

// The logs one collection took: the payload and the files to delete once it is sent.
struct CollectedLogs {
    LogUploadPayload payload;
    QStringList deleteAfterUpload;
};

// How a debug-log upload ended; a failure fails the future instead.
enum class DebugUploadResult { sent, nothingToSend, tooLarge };

// The periodic, signed upload of the diagnostic and core error logs through the core.
// UI thread; the files are read and packed on other threads.
class LogUploadService : public QObject {
public:
    LogUploadService(QString appLogsDirectory, QString tunnelLogsDirectory, LogUploadSettings settings, LogUploadEnvironment environment,
                     QObject* parent = nullptr);
    ~LogUploadService() override;

    // Logs "LogUploadService starts", then startPeriodicUpload().
    void start();
    // An upload at once, then one every interval.
    void startPeriodicUpload();
    void stopPeriodicUpload();
    bool periodicUploadActive() const;

    // One run: collect, then up to two attempts with the pause between. Never fails.
    // A call while a run is going joins it, so no file is sent twice.
    QFuture<void> uploadNow();
    // Closes the diagnostic logger while its directory is packed. Fails when the
    // core logs cannot be packed; none when there is nothing to send.
    QFuture<std::optional<CollectedLogs>> collectLogs();
    // Signs and sends; fails with the core's error.
    QFuture<void> uploadPayload(const LogUploadPayload& payload);

    // Packs every non-empty file of the debug-log directory and sends them once with
    // the reason; the files go only after the upload succeeded. Runs one after the
    // other: a second call waits for the first, so two runs never share files.
    QFuture<DebugUploadResult> uploadDebugLogs(const QString& directory, const QString& reason);

    LogUploadPayload payloadWith(const QString& appLog, const QString& tunnelLog, const std::optional<QString>& reason) const;

private:
    QFuture<void> attempt(std::shared_ptr<CollectedLogs> logs, int number);
    QFuture<DebugUploadResult> sendDebugLogs(const QString& directory, const QString& reason);

    QString m_appLogs;
    QString m_tunnelLogs;
    LogUploadSettings m_settings;
    LogUploadEnvironment m_env;
    std::unique_ptr<SingleShotTimer> m_periodic;
    std::unique_ptr<SingleShotTimer> m_pause;
    // A QFuture keeps one continuation, so every caller gets a future of its own.
    std::shared_ptr<SharedResult<void>> m_run;
    std::shared_ptr<SharedResult<void>> m_debugTurn;  // the last debug upload's end
};

// The global service: made by log sharing (or by a manual upload), none while off.
LogUploadService* logUploadService();
void setLogUploadService(std::unique_ptr<LogUploadService> service);
std::unique_ptr<LogUploadService> takeLogUploadService();

}  // namespace kaliro::logs
