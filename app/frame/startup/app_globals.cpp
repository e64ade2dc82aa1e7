#include "app/frame/startup/app_globals.h"

#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/channels/host_channel_clients.h"
#include "app/core_control/config/app_config_environment.h"
#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/config/store_config_reader.h"
#include "app/core_control/config/store_download_handlers.h"
#include "app/core_control/config/wintun_installer.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/core_control/runner/elvo_windows_platform.h"
#include "app/frame/startup/set_once.h"
#include "app/frame/startup/shutdown_notice.h"
#include "app/frame/updates/auto_update_service.h"
#include "app/nodes/subscription_updater.h"
#include "app/routing/geo/geo_data_manager.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/dao/set_dao.h"
#include "app/store/init_database.h"

#include <stdexcept>

namespace kaliro::frame {
namespace {

SetOnce<embedding::BinaryMessenger> g_messenger("the application messenger");
SetOnce<BackendClient> g_backendClient("backendClient");
SetOnce<const SecureStorageOptions> g_secureStorageOptions("secureStorageOptions");
std::optional<bool> g_runningAsAdmin;
SetOnce<routing::GeoDataManager> g_geoDataManager("geoDataManager");
SetOnce<nodes::SubscriptionUpdater> g_subscriptionUpdater("subscriptionUpdater");
SetOnce<AutoUpdateService> g_autoUpdateService("autoUpdateService");
SetOnce<ShutdownNoticeHandler> g_shutdownNoticeHandler("the shutdown notice handler");
std::shared_ptr<StartOnBoot> g_startOnBoot;

// The geo data manager for those made before it (the core client, the build's
// environment): each call goes to the manager once it exists.
class LateGeoData final : public core_control::GeoDataService {
public:
    bool hasDownloadSource() const override { return manager().hasDownloadSource(); }
    Task<void> downloadAndProcessGeo() override { return manager().downloadAndProcessGeo(); }
    QFuture<void> writeStaticGeo() override { return manager().writeStaticGeo(); }

private:
    static routing::GeoDataManager& manager() { return g_geoDataManager.require(); }
};

LateGeoData& lateGeoData()
{
    static auto* geo = new LateGeoData;
    return *geo;
}

// The build's reader, environment and WinTUN installer live as long as the builder.
struct ConfigParts {
    std::shared_ptr<core_control::StoreConfigReader> reader;
    core_control::AppConfigEnvironment* environment;
    core_control::WintunInstaller* wintun;
    core_control::CoreConfigBuilder* builder;
};

ConfigParts& configParts()
{
    static ConfigParts* parts = [] {
        auto reader = std::make_shared<core_control::StoreConfigReader>(store::appDatabase());
        auto* environment = new core_control::AppConfigEnvironment(fileDownloader(), lateGeoData());
        auto* wintun = new core_control::WintunInstaller(*environment);
        auto* builder = new core_control::CoreConfigBuilder(reader, preferences(), *environment, *wintun);
        core_control::setCoreConfigBuilder(builder);
        return new ConfigParts{reader, environment, wintun, builder};
    }();
    return *parts;
}

}  // namespace

PreferenceStore& preferences()
{
    PreferenceStore* prefs = preferenceStore();
    if (!prefs)
        throw std::logic_error("preferenceStore is not set yet");
    return *prefs;
}

void setAppMessenger(embedding::BinaryMessenger& messenger) { g_messenger.refer(messenger); }
embedding::BinaryMessenger& appMessenger() { return g_messenger.require(); }

BackendClient* backendClient() { return g_backendClient.get(); }
void setBackendClient(std::unique_ptr<BackendClient> client) { g_backendClient.set(std::move(client)); }

const SecureStorageOptions* secureStorageOptions() { return g_secureStorageOptions.get(); }
void setSecureStorageOptions(std::unique_ptr<const SecureStorageOptions> options) { g_secureStorageOptions.set(std::move(options)); }

std::optional<bool> runningAsAdmin() { return g_runningAsAdmin; }
void setRunningAsAdmin(bool elevated)
{
    if (g_runningAsAdmin)
        throw std::logic_error("runningAsAdmin is already set");
    g_runningAsAdmin = elevated;
}

routing::GeoDataManager* geoDataManager() { return g_geoDataManager.get(); }
void setGeoDataManager(std::unique_ptr<routing::GeoDataManager> manager) { g_geoDataManager.set(std::move(manager)); }

nodes::SubscriptionUpdater* subscriptionUpdater() { return g_subscriptionUpdater.get(); }
void setSubscriptionUpdater(std::unique_ptr<nodes::SubscriptionUpdater> updater) { g_subscriptionUpdater.set(std::move(updater)); }

StartOnBoot* startOnBootFacility() { return g_startOnBoot.get(); }
void setStartOnBootFacility(std::shared_ptr<StartOnBoot> facility)
{
    if (g_startOnBoot)
        throw std::logic_error("the start-on-boot facility is already set");
    g_startOnBoot = std::move(facility);
}

AutoUpdateService* autoUpdateService() { return g_autoUpdateService.get(); }
void setAutoUpdateService(std::unique_ptr<AutoUpdateService> service) { g_autoUpdateService.set(std::move(service)); }

void installCoreController(std::unique_ptr<core_control::CoreController> controller)
{
    if (!controller)
        throw std::logic_error("coreController cannot be set to nothing");
    if (core_control::coreController())
        throw std::logic_error("coreController is already set");
    core_control::setCoreController(controller.release());
}

ShutdownNoticeHandler* shutdownNoticeHandler() { return g_shutdownNoticeHandler.get(); }
void setShutdownNoticeHandler(std::unique_ptr<ShutdownNoticeHandler> handler) { g_shutdownNoticeHandler.set(std::move(handler)); }

store::OutboundHandlerDao& outboundHandlerDao()
{
    static auto* dao = new store::OutboundHandlerDao(store::appDatabase());
    return *dao;
}

core_control::FileDownloader& fileDownloader()
{
    static auto* downloader = [] {
        auto* handlers = new core_control::StoreDownloadHandlers(outboundHandlerDao());
        return new core_control::FileDownloader(*handlers, coreClient());
    }();
    return *downloader;
}

core_control::CoreClient& coreClient()
{
    // The registered runner's status is passed on to the API server.
    static auto* client = new core_control::CoreClient(core_control::ElvoWindowsPlatform::instance(), &lateGeoData());
    return *client;
}

store::SetDao& setDao()
{
    static auto* dao = new store::SetDao(store::appDatabase());
    return *dao;
}

core_control::CoreConfigBuilder& coreConfigBuilder() { return *configParts().builder; }
core_control::WintunInstaller& wintunInstaller() { return *configParts().wintun; }

core_control::WindowsHostApi& windowsHostApi()
{
    static auto* api = new core_control::WindowsHostApi(appMessenger());
    return *api;
}

core_control::ProxyStateController& proxyStateController()
{
    static auto* controller = [] {
        core_control::CoreController* core = core_control::coreController();
        if (!core)
            throw std::logic_error("coreController is not set yet");
        auto* control = new core_control::CoreControllerControl(*core);
        auto* store = new core_control::DatabaseProxyStateStore(store::appDatabase(), configParts().reader);
        return new core_control::ProxyStateController(preferences(), *control, *store);
    }();
    return *controller;
}

}  // namespace kaliro::frame
