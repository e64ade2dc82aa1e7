/*
 * Owns the app-wide instances and keeps the matching globals in step with them. Setters fill each
 * slot once, makeGeoDataManager builds the download and configuration objects together, and the
 * proxy state and node list are made on first use from the core controller. Many of these objects
 * are built over one another, so the order of making matters, and the destructor undoes it by
 * hand. g_current names the live instance, and each instance remembers the one before it.
 */
#include "app/frame/startup/app_services.h"

#include "app/base/app_directories.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/channels/host_channel_clients.h"
#include "app/core_control/channels/message_app_api.h"
#include "app/core_control/config/app_config_environment.h"
#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/config/store_config_reader.h"
#include "app/core_control/config/store_download_handlers.h"
#include "app/core_control/config/wintun_installer.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/core_control/proxy_state/proxy_core_control.h"
#include "app/core_control/proxy_state/proxy_state_controller.h"
#include "app/core_control/runner/elvo_windows_platform.h"
#include "app/frame/startup/shutdown_notice.h"
#include "app/frame/updates/auto_update_service.h"
#include "app/nodes/node_list/node_list_core.h"
#include "app/nodes/subscription_updater.h"
#include "app/routing/geo/geo_data_manager.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/dao/set_dao.h"
#include "app/store/init_database.h"

#include <stdexcept>
#include <string>

namespace kaliro::frame {
namespace {

// Not owned: the constructor and destructor of AppServices move it.
AppServices* g_current = nullptr;

// Each step sets its instance once; a refused one goes with the argument.
template <typename Slot, typename Value>
void setOnce(Slot& slot, Value value, const char* name)
{
    // Null is refused because an empty slot means the step has not run; a null stored here would
    // let a second call pass.
    if (!value)
        throw std::logic_error(std::string(name) + " cannot be set to nothing");
    if (slot)
        throw std::logic_error(std::string(name) + " is already set");
    slot = std::move(value);
}

// Turns an empty slot into an exception that names the instance, for getters that return a
// reference.
template <typename T>
T& made(const std::unique_ptr<T>& slot, const char* name)
{
    if (!slot)
        throw std::logic_error(std::string(name) + " is not made yet");
    return *slot;
}

}  // namespace

// m_previous takes g_current before the body replaces it, and the replacement comes last, so a
// constructor that throws leaves the earlier instance current.
AppServices::AppServices(embedding::BinaryMessenger& messenger, core_control::ElvoWindowsPlatform& runner)
    : m_messenger(messenger), m_runner(runner), m_previous(g_current),
      m_windowsHostApi(std::make_unique<core_control::WindowsHostApi>(messenger))
{
    g_current = this;
}

// The resets are written out, not left to member destruction, so that each global or back pointer
// can be cleared between them, just before its target is freed.
AppServices::~AppServices()
{
    // The messenger outlives this object and setUp was given a reference to the handler, so the
    // registration has to go before the handler does.
    if (m_shutdownNoticeHandler)
        core_control::MessageAppApi::tearDown(m_messenger);
    m_shutdownNoticeHandler.reset();
    m_nodeListCore.reset();
    // The controller was built over m_proxyControl and m_proxyStore, so it goes before them, and
    // all three before the core controller.
    m_proxyState.reset();
    m_proxyStore.reset();
    m_proxyControl.reset();
    // Only a global this instance published is cleared; one set elsewhere is left alone.
    if (m_coreController)
        core_control::setCoreController(nullptr);
    m_coreController.reset();
    m_autoUpdateService.reset();
    m_subscriptionUpdater.reset();
    if (m_configBuilder)
        core_control::setCoreConfigBuilder(nullptr);
    m_configBuilder.reset();
    m_wintun.reset();
    m_configEnvironment.reset();
    m_configReader.reset();
    // Client and manager refer to each other. The manager goes first, so the client, which lives a
    // little longer, must drop its pointer now.
    if (m_coreClient)
        m_coreClient->setGeoData(nullptr);
    m_geoDataManager.reset();
    m_setDao.reset();
    m_fileDownloader.reset();
    m_coreClient.reset();
    m_downloadHandlers.reset();
    // Tests the flag, not the pointer: the database step may have run and handed over null.
    if (m_databaseSet)
        store::clearAppDatabase();
    m_database.reset();
    m_secureStorageOptions.reset();
    if (!m_supportDirectory.isEmpty())
        setAppSupportDirectory(QString());
    m_startOnBoot.reset();
    if (m_prefs)
        clearPreferenceStore();
    m_prefs.reset();
    m_backendClient.reset();
    m_windowsHostApi.reset();
    // With A made first and B over it, destroying B makes A current again.
    if (g_current == this)
        g_current = m_previous;
}

AppServices& AppServices::current()
{
    if (!g_current)
        throw std::logic_error("the app-wide instances are not made yet");
    return *g_current;
}

void AppServices::setBackendClient(std::unique_ptr<BackendClient> client) { setOnce(m_backendClient, std::move(client), "backendClient"); }

PreferenceStore& AppServices::preferences() const
{
    if (!m_prefs)
        throw std::logic_error("preferenceStore is not set yet");
    return *m_prefs;
}

void AppServices::setPreferences(std::shared_ptr<PreferenceStore> prefs) { setOnce(m_prefs, std::move(prefs), "preferenceStore"); }

void AppServices::setStartOnBootFacility(std::shared_ptr<StartOnBoot> facility)
{
    setOnce(m_startOnBoot, std::move(facility), "the start-on-boot facility");
}

// The second test also refuses a directory that was set globally without going through this
// instance.
void AppServices::setSupportDirectory(const QString& directory)
{
    if (!m_supportDirectory.isEmpty() || !appSupportDirectory().isEmpty())
        throw std::logic_error("appSupportDirectory is already set");
    m_supportDirectory = directory;
    setAppSupportDirectory(directory);
}

void AppServices::setSecureStorageOptions(std::unique_ptr<const SecureStorageOptions> options)
{
    setOnce(m_secureStorageOptions, std::move(options), "secureStorageOptions");
}

void AppServices::setDatabase(std::shared_ptr<store::AppDatabase> database)
{
    if (m_databaseSet)
        throw std::logic_error("appDatabase is already set");
    // The flag records that the step ran even when the database is null, so a second call is
    // refused either way. The setter only keeps the pointer; makeGeoDataManager reads
    // store::appDatabase().
    m_databaseSet = true;
    m_database = std::move(database);
}

void AppServices::setRunningAsAdmin(bool elevated)
{
    // Tests whether a value is present, not the value itself, so a stored false also counts as
    // set.
    if (m_runningAsAdmin)
        throw std::logic_error("runningAsAdmin is already set");
    m_runningAsAdmin = elevated;
}

// Needs the preferences, the database and the support directory set beforehand. Each object below
// is passed to a later one, mostly by reference, so the statements cannot be reordered freely.
void AppServices::makeGeoDataManager()
{
    if (m_geoDataManager)
        throw std::logic_error("geoDataManager is already set");
    // Fetched before anything is made, so missing preferences throw while all the slots are still
    // empty.
    PreferenceStore& prefs = preferences();
    store::AppDatabase& database = store::appDatabase();
    m_downloadHandlers = std::make_unique<core_control::StoreDownloadHandlers>(store::OutboundHandlerDao(database));
    // The registered runner's status is passed on to the API server.
    m_coreClient = std::make_unique<core_control::CoreClient>(&m_runner);
    m_fileDownloader = std::make_unique<core_control::FileDownloader>(*m_downloadHandlers, *m_coreClient);
    m_setDao = std::make_unique<store::SetDao>(database);
    m_geoDataManager = std::make_unique<routing::GeoDataManager>(*m_fileDownloader, prefs, *m_coreClient, *m_setDao, appSupportDirectory());
    // The client's lookups download the geo files through the manager made over it.
    m_coreClient->setGeoData(m_geoDataManager.get());
    // Shared ownership: the builder receives this reader, and proxyStateController passes the same
    // one to its store.
    m_configReader = std::make_shared<core_control::StoreConfigReader>(database);
    m_configEnvironment = std::make_unique<core_control::AppConfigEnvironment>(*m_fileDownloader, *m_geoDataManager);
    m_wintun = std::make_unique<core_control::WintunInstaller>(*m_configEnvironment);
    m_configBuilder = std::make_unique<core_control::CoreConfigBuilder>(m_configReader, prefs, *m_configEnvironment, *m_wintun);
    // Published last, once everything the builder was given exists.
    core_control::setCoreConfigBuilder(m_configBuilder.get());
}

core_control::FileDownloader& AppServices::fileDownloader() const { return made(m_fileDownloader, "fileDownloader"); }
core_control::CoreClient& AppServices::coreClient() const { return made(m_coreClient, "coreClient"); }
store::SetDao& AppServices::setDao() const { return made(m_setDao, "setDao"); }
core_control::CoreConfigBuilder& AppServices::coreConfigBuilder() const { return made(m_configBuilder, "coreConfigBuilder"); }
core_control::WintunInstaller& AppServices::wintunInstaller() const { return made(m_wintun, "the WinTUN installer"); }

void AppServices::setSubscriptionUpdater(std::unique_ptr<nodes::SubscriptionUpdater> updater)
{
    setOnce(m_subscriptionUpdater, std::move(updater), "subscriptionUpdater");
}

void AppServices::setAutoUpdateService(std::unique_ptr<AutoUpdateService> service)
{
    setOnce(m_autoUpdateService, std::move(service), "autoUpdateService");
}

void AppServices::setCoreController(std::unique_ptr<core_control::CoreController> controller)
{
    // Catches a controller published by someone other than this instance. Null and a second call
    // fall through to setOnce, which throws its own error for them.
    if (controller && !m_coreController && core_control::coreController())
        throw std::logic_error("coreController is already set");
    setOnce(m_coreController, std::move(controller), "coreController");
    // Follows setOnce, so a refused controller never reaches the global.
    core_control::setCoreController(m_coreController.get());
}

void AppServices::setShutdownNoticeHandler(std::unique_ptr<ShutdownNoticeHandler> handler)
{
    setOnce(m_shutdownNoticeHandler, std::move(handler), "the shutdown notice handler");
    // Registers the stored handler, not the argument, which was moved from and is empty by now.
    core_control::MessageAppApi::setUp(m_messenger, *m_shutdownNoticeHandler);
}

core_control::ProxyStateController& AppServices::proxyStateController()
{
    // m_proxyState is assigned last and is the only one tested, so if a step below throws, the
    // next call builds all three again. Call it after makeGeoDataManager, which creates
    // m_configReader.
    if (!m_proxyState) {
        // made() throws before any slot changes when there is no core controller yet.
        m_proxyControl = std::make_unique<core_control::CoreControllerControl>(made(m_coreController, "coreController"));
        m_proxyStore = std::make_unique<core_control::DatabaseProxyStateStore>(store::appDatabase(), m_configReader);
        m_proxyState = std::make_unique<core_control::ProxyStateController>(preferences(), *m_proxyControl, *m_proxyStore);
    }
    return *m_proxyState;
}

nodes::NodeListCore& AppServices::nodeListCore()
{
    // A missing core controller throws here and leaves the slot empty, so a later call can still
    // succeed.
    if (!m_nodeListCore)
        m_nodeListCore = std::make_unique<nodes::CoreControllerNodeListCore>(made(m_coreController, "coreController"), m_runner);
    return *m_nodeListCore;
}

}  // namespace kaliro::frame
