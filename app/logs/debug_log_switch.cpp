/*
 * Stores the switch and turns the core's restart into the returned future, with the directory
 * clean-up run in between.
 */
#include "app/logs/debug_log_switch.h"

#include "app/base/futures.h"
#include "app/base/preference_store.h"

#include <QCoreApplication>
#include <QDir>

namespace kaliro::logs {

QFuture<void> setEnableDebugLog(PreferenceStore& prefs, const DebugLogCore& core, bool value)
{
    prefs.setEnableDebugLog(value);
    Completer<void> done;
    QFuture<void> restarted;
    try {
        restarted = core.restartIfConnected();
    } catch (...) {
        // A throw before any future exists also reaches the caller as a failed future; the stored
        // preference stays changed.
        return failedFuture(std::current_exception());
    }
    // The directory getter is copied because core may be gone when this runs.
    whenFinished(restarted, QCoreApplication::instance(), [done, value, directory = core.debugLogsDirectory](Outcome<void> finished) {
        if (!finished.ok())
            return done.fail(finished.error);
        if (!value)
            QDir(directory()).removeRecursively();
        done.succeed();
    });
    return done.future();
}

}  // namespace kaliro::logs
