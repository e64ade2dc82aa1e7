#pragma once

// The app-wide instances, each set once and never released. Set by initApp in its
// order; "lazy" ones are made on their first use (in practice inside initApp or the
// root view). Living elsewhere: preferenceStore() (app/base/preference_store.h),
// appSupportDirectory() (app/base/app_directories.h), store::appDatabase()
// (app/store/init_database.h), appLogger() (app/base/app_logger.h),
// core_control::coreController() (set here through installCoreController).
// Everything here is for the UI thread.

#include "app/frame/backend/backend_client.h"
#include "app/frame/platform/start_on_boot.h"
#include "app/secrets/secure_storage_options.h"

#include <memory>
#include <optional>

namespace kaliro {
class PreferenceStore;
}
namespace kaliro::embedding {
class BinaryMessenger;
}
namespace kaliro::store {
class OutboundHandlerDao;
class SetDao;
}
namespace kaliro::core_control {
class CoreClient;
class CoreConfigBuilder;
class CoreController;
class FileDownloader;
class ProxyStateController;
class WindowsHostApi;
class WintunInstaller;
}
namespace kaliro::routing {
class GeoDataManager;
}
namespace kaliro::nodes {
class SubscriptionUpdater;
}

namespace kaliro::frame {

class AutoUpdateService;
class ShutdownNoticeHandler;

// The messenger the host hands the application's entry; set before initApp.
void setAppMessenger(embedding::BinaryMessenger& messenger);
embedding::BinaryMessenger& appMessenger();

// The preference store; fails with std::logic_error before initApp has set it.
PreferenceStore& preferences();

// Set by initApp (null, or none, until then); each setter takes the instance over.
BackendClient* backendClient();
void setBackendClient(std::unique_ptr<BackendClient> client);
const SecureStorageOptions* secureStorageOptions();
void setSecureStorageOptions(std::unique_ptr<const SecureStorageOptions> options);
std::optional<bool> runningAsAdmin();
void setRunningAsAdmin(bool elevated);
routing::GeoDataManager* geoDataManager();
void setGeoDataManager(std::unique_ptr<routing::GeoDataManager> manager);
nodes::SubscriptionUpdater* subscriptionUpdater();
void setSubscriptionUpdater(std::unique_ptr<nodes::SubscriptionUpdater> updater);
AutoUpdateService* autoUpdateService();
void setAutoUpdateService(std::unique_ptr<AutoUpdateService> service);
// Sets core_control::coreController(); a second one is an error.
void installCoreController(std::unique_ptr<core_control::CoreController> controller);
// The start-on-boot facility initApp set up, shared with its environment.
StartOnBoot* startOnBootFacility();
void setStartOnBootFacility(std::shared_ptr<StartOnBoot> facility);
ShutdownNoticeHandler* shutdownNoticeHandler();
void setShutdownNoticeHandler(std::unique_ptr<ShutdownNoticeHandler> handler);

// Lazy: made on first use from the instances above. Each fails with std::logic_error
// when what it is made from does not exist yet (the preferences, the messenger).
store::OutboundHandlerDao& outboundHandlerDao();
core_control::FileDownloader& fileDownloader();
// Its geo downloads go to geoDataManager() once that exists.
core_control::CoreClient& coreClient();
store::SetDao& setDao();
// Also sets core_control::coreConfigBuilder().
core_control::CoreConfigBuilder& coreConfigBuilder();
// The builder's WinTUN installer (ensureWintun).
core_control::WintunInstaller& wintunInstaller();
core_control::WindowsHostApi& windowsHostApi();
// The app-wide proxy state over coreController(); the home panel and the tray use it.
core_control::ProxyStateController& proxyStateController();

}  // namespace kaliro::frame
