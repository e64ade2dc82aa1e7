#pragma once

#include <QString>
#include <QStringList>

namespace kaliro::logs {

// Copies every file of the debug-log directory whose name does not begin with "."
// into "kaliro_debug_logs" in `downloads` (created when missing), each through a
// temporary name that then replaces a file of the same name; only once every copy
// succeeded are the debug logs deleted (the running core's files in `keep` stay).
// Returns the target folder. Throws std::runtime_error with the reason when the
// Downloads folder is missing or a copy fails; nothing is deleted then.
QString saveDebugLogsToDownloads(const QString& downloads, const QString& debugLogs, const QStringList& keep = {});

}  // namespace kaliro::logs
