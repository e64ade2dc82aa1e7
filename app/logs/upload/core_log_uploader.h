#pragma once

#include "app/logs/upload/log_upload_service.h"

namespace kaliro::core_control {
class CoreClient;
}

namespace kaliro::logs {

// Uploads through the core client's UploadLog (the client must outlive the uploader).
LogUploader coreLogUploader(core_control::CoreClient& client);

}  // namespace kaliro::logs
