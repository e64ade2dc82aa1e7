#pragma once

#include "app/logs/log_sharing.h"
#include "app/logs/debug_log_actions.h"

namespace kaliro::core_control {
class CoreClient;
class CoreController;
}  // namespace kaliro::core_control

namespace kaliro::frame {

struct PackageInfo;

// The build's upload settings: the back-end's origin with "/api/upload-logs", the
// signing key and the endpoint's CA (KALIRO_LOG_UPLOAD_KEY, KALIRO_LOG_UPLOAD_CA_FILE;
// empty unless the build is given them).
logs::LogUploadSettings logUploadSettings();

// What log sharing is handed before it starts: the settings, the package's version
// and build number, the tunnel-log directory, the device information, and the files
// the running core writes (from the configuration it was started with).
logs::LogSharingEnvironment logSharingEnvironment(const PackageInfo& package, std::function<core_control::CoreController*()> controller);

// The debug-log page's save and upload: the user's Downloads, the description asked
// with `askDescription`, the global upload service, the running core's files.
logs::DebugLogActions debugLogActions(decltype(logs::DebugLogActions::askDescription) askDescription);

// The files named by the configuration the core runs with (its error output and its
// debug log); none while it does not run.
QStringList runningCoreFiles(core_control::CoreController* controller);

// Log uploads go through this client from now on.
void connectLogUploads(core_control::CoreClient& client);

}  // namespace kaliro::frame
