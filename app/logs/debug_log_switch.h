#pragma once

#include <QFuture>
#include <QString>

#include <functional>

namespace kaliro {
class PreferenceStore;
}

namespace kaliro::logs {

// What the debug-log switch acts on: the core controller's restart of a connected core
// and the directory the core writes its debug logs to.
struct DebugLogCore {
    std::function<QFuture<void>()> restartIfConnected;
    std::function<QString()> debugLogsDirectory;
};

// Stores enableDebugLog, then restarts a connected core so that it runs with or without
// its debug log; switched off, the debug-log directory is deleted once the restart is
// done. Fails with the restart's error (the directory then stays).
QFuture<void> setEnableDebugLog(PreferenceStore& prefs, const DebugLogCore& core, bool value);

}  // namespace kaliro::logs
