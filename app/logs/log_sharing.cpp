/*
 * Switches log sharing on and off and owns the process-wide state behind it: the environment, the
 * uploader and the sharing flag. Enabling creates the diagnostic logger and hooks, replaces the
 * upload service and starts it; disabling switches the logger off, stops the periodic upload and
 * gives up the service. The service is built with uploadThroughCore as its upload function, so it
 * can be started before setLogUploader has been called: such uploads wait on a shared result and
 * go on once an uploader is there.
 */
#include "app/logs/log_sharing.h"

#include "app/base/app_directories.h"
#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/base/shared_result.h"
#include "app/logs/diagnostics/diagnostic_hooks.h"
#include "app/logs/diagnostics/diagnostic_logger.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <mutex>
#include <stdexcept>

namespace kaliro::logs {
namespace {

std::atomic<bool> g_sharing{false};
// Guards the environment, the uploader and the shared result below; holders copy what they need
// and release it before calling out.
std::mutex g_environmentMutex;
LogSharingEnvironment g_environment;
LogUploader g_uploader;
// Settled once the start-up has handed over the uploader: uploads asked before wait.
auto g_uploaderSet = std::make_shared<SharedResult<void>>();

PreferenceStore& preferences()
{
    PreferenceStore* prefs = preferenceStore();
    if (!prefs)
        throw std::logic_error("log sharing needs the preferences, which are not initialised");
    return *prefs;
}

LogSharingEnvironment environment()
{
    std::lock_guard lock(g_environmentMutex);
    return g_environment;
}

QFuture<void> uploadThroughCore(const LogUploadRequest& request)
{
    LogUploader uploader;
    std::shared_ptr<SharedResult<void>> set;
    {
        // Uploader and result are read under one lock, so they belong together: when the uploader
        // is empty, the result taken is the one the next setLogUploader call settles.
        std::lock_guard lock(g_environmentMutex);
        uploader = g_uploader;
        set = g_uploaderSet;
    }
    if (uploader)
        return uploader(request);
    // The retry reads the uploader afresh; if it has been cleared again meanwhile, the request
    // waits on the newer result.
    return flow(QCoreApplication::instance(), set->future()).then([request] { return uploadThroughCore(request); }).future();
}

template <typename Body>
QFuture<void> asFuture(Body body)
{
    try {
        return body();
    } catch (...) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
}

}  // namespace

void setLogSharingEnvironment(LogSharingEnvironment environment)
{
    std::lock_guard lock(g_environmentMutex);
    g_environment = std::move(environment);
}

void setLogUploader(LogUploader uploader)
{
    std::shared_ptr<SharedResult<void>> set;
    {
        std::lock_guard lock(g_environmentMutex);
        g_uploader = std::move(uploader);
        set = g_uploaderSet;
        // Clearing the uploader puts a fresh result in place, so later uploads wait again instead
        // of finding one already settled.
        if (!g_uploader)
            g_uploaderSet = std::make_shared<SharedResult<void>>();
    }
    // Replacing one uploader by another finds the result settled already, hence the test. Settling
    // happens outside the lock because a woken upload takes the same non-recursive mutex.
    if (!set->isSettled())
        set->succeed();
}

std::unique_ptr<LogUploadService> makeLogUploadService()
{
    LogSharingEnvironment env = environment();
    // Set on the local copy after the environment is read, so this upload function replaces any
    // that the environment carries.
    env.service.upload = uploadThroughCore;
    QString tunnelLogs =
        env.tunnelLogsDirectory ? env.tunnelLogsDirectory() : QDir(platformSupportDirectory()).filePath(QStringLiteral("tunnel_logs"));
    QDir().mkpath(tunnelLogs);
    return std::make_unique<LogUploadService>(appLogsDirectory(), tunnelLogs, env.settings, env.service);
}

QFuture<void> enableLogSharing()
{
    createDiagnosticLogger();
    installDiagnosticHooks();
    // The old service's timer work is stopped before a new service takes its place, so enabling
    // twice doesn't leave two periodic uploads running.
    if (LogUploadService* previous = logUploadService())
        previous->stopPeriodicUpload();
    setLogUploadService(makeLogUploadService());
    g_sharing = true;
    logUploadService()->start();
    appLogger().debug(QStringLiteral("log sharing enabled"));
    return QtFuture::makeReadyFuture();
}

QFuture<void> disableLogSharing()
{
    switchDiagnosticLoggerOff();
    if (LogUploadService* service = logUploadService())
        service->stopPeriodicUpload();
    // Kept alive until a run in progress has ended: its continuations refer to it.
    if (std::unique_ptr<LogUploadService> service = takeLogUploadService())
        service.release()->deleteLater();
    g_sharing = false;
    appLogger().debug(QStringLiteral("log sharing disabled"));
    return QtFuture::makeReadyFuture();
}

QFuture<void> initLogSharing()
{
    // preferences() throws when the store isn't initialised; asFuture hands that to the caller as
    // a failed future instead of an exception.
    return asFuture([] { return preferences().shareLog() ? enableLogSharing() : disableLogSharing(); });
}

QFuture<void> setLogSharing(bool enable)
{
    return asFuture([enable] {
        // The choice is written before the switch, and initLogSharing reads the same preference to
        // decide.
        preferences().setShareLog(enable);
        return enable ? enableLogSharing() : disableLogSharing();
    });
}

bool logSharingEnabled() { return g_sharing; }

}  // namespace kaliro::logs
