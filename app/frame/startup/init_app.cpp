#include "app/frame/startup/init_app.h"

#include "app/base/app_directories.h"
#include "app/base/app_logger.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/channels/message_app_api.h"
#include "app/core_control/config/wintun_installer.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/paths/app_paths.h"
#include "app/core_control/runner/elvo_windows_platform.h"
#include "app/frame/platform/package_info.h"
#include "app/frame/startup/app_globals.h"
#include "app/frame/startup/check_running_as_admin.h"
#include "app/base/future_steps.h"
#include "app/frame/startup/launch_at_startup.h"
#include "app/frame/startup/shutdown_notice.h"
#include "app/frame/updates/auto_update_service.h"
#include "app/frame/window/app_exit.h"
#include "app/frame/window/window_geometry.h"
#include "app/logs/log_sharing.h"
#include "app/nodes/subscription_updater.h"
#include "app/routing/geo/geo_data_manager.h"
#include "app/store/init_database.h"
#include "app/store/tables.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <memory>
#include <stdexcept>

namespace kaliro::frame {
namespace {

QObject* uiContext() { return QCoreApplication::instance(); }

// Runs a step that has nothing to wait for, as a future.
Step now(std::function<void()> body)
{
    return [body = std::move(body)] {
        body();
        return QtFuture::makeReadyFuture();
    };
}

void makeSupportDirectory()
{
    if (!appSupportDirectory().isEmpty())
        throw std::logic_error("appSupportDirectory is already set");
    const QString directory = platformSupportDirectory();
    if (directory.isEmpty() || !QDir().mkpath(directory))
        throw std::runtime_error(QStringLiteral("cannot create the application support directory %1").arg(directory).toStdString());
    setAppSupportDirectory(directory);
    appLogger().debug(QStringLiteral("appSupportDirectory: ") + directory);
}

// The store opens at its first job; one read makes a file that cannot be used (a newer
// schema, a corrupt or locked file, a failed upgrade) fail the start-up here, instead
// of every later view.
QFuture<void> openDatabase()
{
    return store::initDatabase()
        .then(uiContext(), [] { return store::appDatabase().select(store::Query<store::SubscriptionsTable>().limit(1)); })
        .unwrap()
        .then([](const QList<store::Subscription>&) {});
}

void logFailure(const QString& tag, QFuture<void> future)
{
    future.onFailed(uiContext(), [tag](const std::exception& error) { appLogger().error(tag, error); });
}

core_control::CoreControllerOptions coreControllerOptions()
{
    core_control::CoreControllerOptions options;
    options.hostApi = &windowsHostApi();
    options.handlerUsable = [](const zuel::api::HandlerUsableRequest& request) { return coreClient().handlerUsable(request); };
    options.runningAsAdmin = [] { return runningAsAdmin().value_or(false); };
    options.configFilePath = [] { return core_control::configFilePath(); };
    options.subscriptionUpdater = subscriptionUpdater();
    return options;
}

}  // namespace

StartupEnvironment StartupEnvironment::forProgram(QWidget* window)
{
    StartupEnvironment environment;
    environment.window = window;
    environment.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    environment.startOnBoot = createPlatformStartOnBoot();
    environment.backend = buildBackendConfig(deviceInfo().platform);
    environment.backendEnvironment = BackendEnvironment::forProgram(SecureStorageOptions().service);
    environment.executablePath = frame::executablePath();
    return environment;
}

QFuture<void> initApp(StartupEnvironment environment)
{
    auto env = std::make_shared<StartupEnvironment>(std::move(environment));
    // 1. The start time.
    const qint64 startedAt = env->clock();
    // 2. The toolkit's binding is the host's application object, which exists already.
    std::vector<Step> steps{
        // 3. The back-end client, with the stored session restored.
        [env] {
            setBackendClient(std::make_unique<BackendClient>(env->backend, std::move(env->backendEnvironment)));
            return backendClient()->restoreSession().then([] { appLogger().debug(QStringLiteral("backend client initialized")); });
        },
        // 4. The preferences.
        [] { return initPreferences(); },
        // 5. Start on boot; its failures are logged and the sequence goes on.
        now([env] {
            setUpLaunchAtStartup(*env->startOnBoot, packageInfo(), env->executablePath, preferences());
            setStartOnBootFacility(env->startOnBoot);
        }),
        // 6. Diagnostic log sharing, from the stored choice.
        [] { return logs::initLogSharing(); },
        // 7. The support directory, below which every application file lives.
        now([] { makeSupportDirectory(); }),
        // 8. The secure storage options.
        now([] { setSecureStorageOptions(std::make_unique<const SecureStorageOptions>()); }),
        // 9. The database, the window and the admin check at once.
        [env] {
            if (!env->window)
                throw std::logic_error("the start-up sequence has no window");
            QFuture<void> database = openDatabase();
            QFuture<void> window = initWindow(*env->window, preferences());
            QFuture<void> admin = checkRunningAsAdmin();
            return allSucceeded(uiContext(), {database, window, admin});
        },
        // 10. The first use of the store's access objects, the downloader and the core client.
        now([] {
            setGeoDataManager(std::make_unique<routing::GeoDataManager>(fileDownloader(), preferences(), coreClient(), setDao(), appSupportDirectory()));
            appLogger().debug(QStringLiteral("geoDataManager created"));
        }),
        // 11. Started, not awaited.
        now([] {
            logFailure(QStringLiteral("ensureWintun"), wintunInstaller().ensureWintun());
            logFailure(QStringLiteral("makeGeoDataAvailable"), geoDataManager()->makeGeoDataAvailable());
            geoDataManager()->scheduleWeeklyUpdate();
        }),
        // 12. The subscription updater.
        now([] {
            core_control::ElvoWindowsPlatform* runner = core_control::ElvoWindowsPlatform::instance();
            if (!runner)
                throw std::logic_error("the core runner is not registered");
            setSubscriptionUpdater(std::make_unique<nodes::SubscriptionUpdater>(coreClient(), store::appDatabase(), outboundHandlerDao(),
                                                                                 preferences(), *runner));
            appLogger().debug(QStringLiteral("subscriptionUpdater created"));
        }),
        // 13. The self-update (the package information is cached by now).
        now([] {
            setAutoUpdateService(std::make_unique<AutoUpdateService>(packageInfo().version, fileDownloader(), preferences(),
                                                                     AutoUpdateOptions::forThisProgram([] { exitApp(); })));
            appLogger().debug(QStringLiteral("autoUpdateService created"));
        }),
        // 14. The core controller.
        now([] {
            core_control::ElvoWindowsPlatform* runner = core_control::ElvoWindowsPlatform::instance();
            if (!runner)
                throw std::logic_error("the core runner is not registered");
            installCoreController(std::make_unique<core_control::CoreController>(*runner, coreConfigBuilder(), preferences(),
                                                                                 store::appDatabase(), coreControllerOptions()));
            appLogger().debug(QStringLiteral("coreController created"));
        }),
        // 15. Not awaited: every user of the core API waits for the client's ready signal.
        now([] {
            coreClient().start();
            appLogger().debug(QStringLiteral("coreClient starting"));
        }),
        // 16. The host's shutdown notice, answered by the core controller.
        now([] {
            setShutdownNoticeHandler(std::make_unique<ShutdownNoticeHandler>(*core_control::coreController()));
            core_control::MessageAppApi::setUp(appMessenger(), *shutdownNoticeHandler());
            appLogger().debug(QStringLiteral("shutdown notice handler installed"));
        }),
        // 17. The start-up's time, in whole seconds.
        now([env, startedAt] {
            const qint64 seconds = (env->clock() - startedAt) / 1000;
            appLogger().debug(QStringLiteral("App start time: %1s").arg(seconds));
        }),
    };
    return runInOrder(uiContext(), std::move(steps));
}

}  // namespace kaliro::frame
