#pragma once

// The app-wide instances by their global names, each a look-up in the instances that
// live now (AppServices::current(), app_services.h): null, or none, until initApp's
// step made it. Living elsewhere, also pointing into AppServices: preferenceStore()
// (app/base/preference_store.h), appSupportDirectory() (app/base/app_directories.h),
// store::appDatabase() (app/store/init_database.h), core_control::coreController() and
// core_control::coreConfigBuilder(); appLogger() (app/base/app_logger.h) is the
// process's own. UI thread.

#include "app/frame/startup/app_services.h"

namespace kaliro::frame {

BackendClient* backendClient();
const SecureStorageOptions* secureStorageOptions();
std::optional<bool> runningAsAdmin();
routing::GeoDataManager* geoDataManager();
nodes::SubscriptionUpdater* subscriptionUpdater();
AutoUpdateService* autoUpdateService();
// std::logic_error until step 10 made them.
core_control::FileDownloader& fileDownloader();
core_control::CoreClient& coreClient();
store::SetDao& setDao();
core_control::CoreConfigBuilder& coreConfigBuilder();
core_control::WindowsHostApi& windowsHostApi();

}  // namespace kaliro::frame
