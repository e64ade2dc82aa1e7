/*
 * Joins log sharing to the back-end address, the core's configuration file and the core client.
 * The upload settings and package version are fixed when the environment is built, whereas the
 * core's files and the tunnel directory are callbacks, looked up at each use. Both the sharing
 * environment and the debug-log actions find the core's files through runningCoreFiles.
 */
#include "app/frame/startup/log_sharing_setup.h"

#include "app/core_control/controller/core_controller.h"
#include "app/core_control/paths/app_paths.h"
#include "app/frame/backend/backend_config.h"
#include "app/frame/platform/package_info.h"
#include "app/frame/startup/log_upload_build_settings.h"
#include "app/logs/upload/core_log_uploader.h"
#include "app/logs/upload/device_info.h"
#include "app/core_messages/api_factories.h"

#include "zuel/config.pb.h"

#include <QFile>

namespace kaliro::frame {
QStringList runningCoreFiles(core_control::CoreController* controller)
{
    // A configuration file on disk does not prove that a core runs, so the controller's status is
    // asked first.
    if (!controller || controller->status() == core_control::ZuelStatus::disconnected)
        return {};
    QFile file(core_control::configFilePath());
    zuel::ElvoConfig config;
    // A file that cannot be opened or parsed counts as naming no files; the caller gets no error.
    if (!file.open(QIODevice::ReadOnly) || !config.ParseFromString(file.readAll().toStdString()))
        return {};
    QStringList files;
    if (!config.redirectstderr().empty())
        files << QString::fromStdString(config.redirectstderr());
    if (!config.log().filepath().empty())
        files << QString::fromStdString(config.log().filepath());
    return files;
}

logs::LogUploadSettings logUploadSettings()
{
    const QUrl backend = buildBackendConfig(deviceInfo().platform).url;
    // Only the URL's authority goes in, such as host:8443, without scheme or path.
    const std::string url = core_messages::logUploadUrl(backend.authority(QUrl::FullyEncoded).toStdString());
    return {QString::fromStdString(url), QByteArray(kLogUploadSigningKey), QByteArray(kLogUploadCaCertificate)};
}

logs::LogSharingEnvironment logSharingEnvironment(const PackageInfo& package, std::function<core_control::CoreController*()> controller)
{
    logs::LogSharingEnvironment environment;
    environment.settings = logUploadSettings();
    environment.service.version = package.version;
    environment.service.buildNumber = package.buildNumber;
    // The controller is asked for at call time because start-up builds this environment before it
    // makes the controller; a null one gives an empty list.
    environment.service.runningCoreFiles = [controller] { return runningCoreFiles(controller()); };
    environment.service.deviceInfo = [] { return logs::deviceInfoJson(); };
    environment.tunnelLogsDirectory = [] { return core_control::tunnelLogsDirectory(); };
    return environment;
}

logs::DebugLogActions debugLogActions(decltype(logs::DebugLogActions::askDescription) askDescription)
{
    logs::DebugLogActions actions;
    actions.askDescription = std::move(askDescription);
    actions.runningCoreFiles = [] { return runningCoreFiles(core_control::coreController()); };
    return actions;
}

void connectLogUploads(core_control::CoreClient& client) { logs::setLogUploader(logs::coreLogUploader(client)); }

}  // namespace kaliro::frame
