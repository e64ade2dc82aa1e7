#include "app/logs/debug_log_switch.h"

#include "app/base/futures.h"
#include "app/base/preference_store.h"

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
        return failedFuture(std::current_exception());
    }
    restarted.then(QCoreApplication::instance(), [done, value, directory = core.debugLogsDirectory](QFuture<void> finished) {
        try {
            finished.waitForFinished();
            if (!value)
                QDir(directory()).removeRecursively();
            done.succeed();
        } catch (...) {
            done.fail(std::current_exception());
        }
    });
    return done.future();
}

}  // namespace kaliro::logs
