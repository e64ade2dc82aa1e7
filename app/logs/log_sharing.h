#pragma once

#include "app/logs/upload/log_upload_service.h"

#include <QFuture>

namespace kaliro::logs {

// Diagnostic log sharing: the diagnostic file logger and the periodic, signed upload
// of its log and the core's error output, switched by the preference shareLog
// (absent means on).

// What sharing needs of the start-up, handed down before initLogSharing: the build's
// upload settings, the package's version and build number, the tunnel-log directory
// and the rest of the service's environment. Its `upload` is ignored: requests go
// through the uploader below.
struct LogSharingEnvironment {
    LogUploadSettings settings;
    LogUploadEnvironment service;
    std::function<QString()> tunnelLogsDirectory;
};
void setLogSharingEnvironment(LogSharingEnvironment environment);

// The core client's UploadLog, filled in by the start-up once the client exists
// (sharing starts before it does); an upload asked before waits for it.
void setLogUploader(LogUploader uploader);

// Enables sharing when shareLog is absent or true, disables it otherwise; writes
// nothing. Fails when the preferences are not initialised.
QFuture<void> initLogSharing();

// Stores the value in shareLog first, then starts (true) or stops (false) sharing.
// Fails when the preferences are not initialised.
QFuture<void> setLogSharing(bool enable);

// The file logger, the hooks (once per process), and a started upload service as the
// global one.
QFuture<void> enableLogSharing();
// The diagnostic logger off, the global service stopped and gone.
QFuture<void> disableLogSharing();

// Whether sharing runs; false until initLogSharing or setLogSharing has run.
bool logSharingEnabled();

// A service as sharing makes it, not started (a manual upload's when sharing is off).
std::unique_ptr<LogUploadService> makeLogUploadService();

}  // namespace kaliro::logs
