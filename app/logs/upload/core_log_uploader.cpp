/*
 * Adapts an upload request to the core client: the returned function copies its five texts as
 * UTF-8 into an UploadLogRequest and passes on what the client's uploadLog returns.
 */
#include "app/logs/upload/core_log_uploader.h"

#include "app/core_control/api_client/core_client.h"

namespace kaliro::logs {

LogUploader coreLogUploader(core_control::CoreClient& client)
{
    return [&client](const LogUploadRequest& request) {
        zuel::api::UploadLogRequest call;
        call.set_body(request.body.toStdString());
        call.set_version(request.version.toStdString());
        call.set_secret(request.secret.toStdString());
        call.set_ca(request.ca.toStdString());
        call.set_url(request.url.toStdString());
        return client.uploadLog(call);
    };
}

}  // namespace kaliro::logs
