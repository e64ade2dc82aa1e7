#pragma once

// The one owner of the app-wide instances. initApp fills it in its step order; the
// root, the shell and the settings are handed the parts they use. The globals the
// program's other layers look up (preferenceStore(), store::appDatabase(),
// core_control::coreController(), core_control::coreConfigBuilder(),
// appSupportDirectory()) point into the instance while it lives, and are cleared when
// it goes, so that one process can run one start-up after another (tests). The program
// makes one and keeps it until the process ends. UI thread.

#include "app/frame/backend/backend_client.h"
#include "app/frame/platform/start_on_boot.h"
#include "app/secrets/secure_storage_options.h"

#include <QString>

#include <memory>
#include <optional>

namespace kaliro {
class PreferenceStore;
}
namespace kaliro::embedding {
class BinaryMessenger;
}
namespace kaliro::store {
class AppDatabase;
class SetDao;
}  // namespace kaliro::store
namespace kaliro::core_control {
class AppConfigEnvironment;
class CoreClient;
class CoreConfigBuilder;
class CoreController;
class CoreControllerControl;
class DatabaseProxyStateStore;
class ElvoWindowsPlatform;
class FileDownloader;
class ProxyStateController;
class StoreConfigReader;
class StoreDownloadHandlers;
class WindowsHostApi;
class WintunInstaller;
}  // namespace kaliro::core_control
namespace kaliro::routing {
class GeoDataManager;
}
namespace kaliro::nodes {
class NodeListCore;
class SubscriptionUpdater;
}  // namespace kaliro::nodes

namespace kaliro::frame {

class AutoUpdateService;
class ShutdownNoticeHandler;

class AppServices {
public:
    // The host's messenger (it outlives the instances) and the registered core runner.
    AppServices(embedding::BinaryMessenger& messenger, core_control::ElvoWindowsPlatform& runner);
    // Lets the instances go in the reverse of their making, each global cleared first.
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    // The instances that live while one exists: the latest made; std::logic_error when none does.
    static AppServices& current();

    embedding::BinaryMessenger& messenger() const { return m_messenger; }
    core_control::ElvoWindowsPlatform& runner() const { return m_runner; }
    // Over the messenger, made with the instances.
    core_control::WindowsHostApi& windowsHostApi() const { return *m_windowsHostApi; }

    // Each setter is used once by its step; a second one is a std::logic_error, and the
    // refused instance is freed. The getters give null (or none) until the step ran.
    BackendClient* backendClient() const { return m_backendClient.get(); }
    void setBackendClient(std::unique_ptr<BackendClient> client);
    // std::logic_error until initPreferences has handed the store over.
    PreferenceStore& preferences() const;
    void setPreferences(std::shared_ptr<PreferenceStore> prefs);
    StartOnBoot* startOnBootFacility() const { return m_startOnBoot.get(); }
    void setStartOnBootFacility(std::shared_ptr<StartOnBoot> facility);
    // Also sets appSupportDirectory().
    void setSupportDirectory(const QString& directory);
    const SecureStorageOptions* secureStorageOptions() const { return m_secureStorageOptions.get(); }
    void setSecureStorageOptions(std::unique_ptr<const SecureStorageOptions> options);
    // What initDatabase handed over: null when creating the database failed.
    void setDatabase(std::shared_ptr<store::AppDatabase> database);
    std::optional<bool> runningAsAdmin() const { return m_runningAsAdmin; }
    void setRunningAsAdmin(bool elevated);

    // The geo data manager with what it is made from: the node access of the downloads,
    // the file downloader, the core API client (handed the manager once it exists), the
    // set access; then the configuration build over them (also coreConfigBuilder()).
    void makeGeoDataManager();
    // std::logic_error until makeGeoDataManager.
    core_control::FileDownloader& fileDownloader() const;
    core_control::CoreClient& coreClient() const;
    store::SetDao& setDao() const;
    routing::GeoDataManager* geoDataManager() const { return m_geoDataManager.get(); }
    core_control::CoreConfigBuilder& coreConfigBuilder() const;
    // The builder's WinTUN installer (ensureWintun).
    core_control::WintunInstaller& wintunInstaller() const;

    nodes::SubscriptionUpdater* subscriptionUpdater() const { return m_subscriptionUpdater.get(); }
    void setSubscriptionUpdater(std::unique_ptr<nodes::SubscriptionUpdater> updater);
    AutoUpdateService* autoUpdateService() const { return m_autoUpdateService.get(); }
    void setAutoUpdateService(std::unique_ptr<AutoUpdateService> service);
    // Also sets core_control::coreController().
    core_control::CoreController* coreController() const { return m_coreController.get(); }
    void setCoreController(std::unique_ptr<core_control::CoreController> controller);
    // Answers the host's shutdown notice from now on.
    ShutdownNoticeHandler* shutdownNoticeHandler() const { return m_shutdownNoticeHandler.get(); }
    void setShutdownNoticeHandler(std::unique_ptr<ShutdownNoticeHandler> handler);

    // The app-wide proxy state over the core controller, made on the first call (the
    // root's); std::logic_error before the core controller exists.
    core_control::ProxyStateController& proxyStateController();
    // What the node list uses of the core controller, made on the first call (the root's).
    nodes::NodeListCore& nodeListCore();

private:
    embedding::BinaryMessenger& m_messenger;
    core_control::ElvoWindowsPlatform& m_runner;
    AppServices* m_previous;
    std::unique_ptr<core_control::WindowsHostApi> m_windowsHostApi;
    std::unique_ptr<BackendClient> m_backendClient;
    std::shared_ptr<PreferenceStore> m_prefs;
    std::shared_ptr<StartOnBoot> m_startOnBoot;
    QString m_supportDirectory;
    std::unique_ptr<const SecureStorageOptions> m_secureStorageOptions;
    std::shared_ptr<store::AppDatabase> m_database;
    bool m_databaseSet = false;
    std::optional<bool> m_runningAsAdmin;
    std::unique_ptr<core_control::StoreDownloadHandlers> m_downloadHandlers;
    std::unique_ptr<core_control::CoreClient> m_coreClient;
    std::unique_ptr<core_control::FileDownloader> m_fileDownloader;
    std::unique_ptr<store::SetDao> m_setDao;
    std::unique_ptr<routing::GeoDataManager> m_geoDataManager;
    std::shared_ptr<core_control::StoreConfigReader> m_configReader;
    std::unique_ptr<core_control::AppConfigEnvironment> m_configEnvironment;
    std::unique_ptr<core_control::WintunInstaller> m_wintun;
    std::unique_ptr<core_control::CoreConfigBuilder> m_configBuilder;
    std::unique_ptr<nodes::SubscriptionUpdater> m_subscriptionUpdater;
    std::unique_ptr<AutoUpdateService> m_autoUpdateService;
    std::unique_ptr<core_control::CoreController> m_coreController;
    std::unique_ptr<ShutdownNoticeHandler> m_shutdownNoticeHandler;
    std::unique_ptr<core_control::CoreControllerControl> m_proxyControl;
    std::unique_ptr<core_control::DatabaseProxyStateStore> m_proxyStore;
    std::unique_ptr<core_control::ProxyStateController> m_proxyState;
    std::unique_ptr<nodes::NodeListCore> m_nodeListCore;
};

}  // namespace kaliro::frame
