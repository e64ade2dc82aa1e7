#pragma once

#include "app/logs/log_sharing.h"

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

// Log uploads go through this client from now on.
void connectLogUploads(core_control::CoreClient& client);

}  // namespace kaliro::frame
