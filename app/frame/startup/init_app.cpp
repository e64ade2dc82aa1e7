#include "app/frame/startup/init_app.h"

#include "app/base/app_directories.h"
#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/flow.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/config/wintun_installer.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/paths/app_paths.h"
#include "app/frame/platform/package_info.h"
#include "app/frame/startup/app_services.h"
#include "app/frame/startup/check_running_as_admin.h"
#include "app/base/future_steps.h"
#include "app/frame/startup/launch_at_startup.h"
#include "app/frame/startup/log_sharing_setup.h"
#include "app/frame/startup/start_core_client.h"
#include "app/frame/startup/shutdown_notice.h"
#include "app/frame/updates/auto_update_service.h"
#include "app/frame/window/app_exit.h"
#include "app/frame/window/window_geometry.h"
#include "app/logs/log_sharing.h"
#include "app/nodes/subscription_updater.h"
#include "app/routing/geo/geo_data_manager.h"
#include "app/store/dao/outbound_handler_dao.h"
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

void makeSupportDirectory(AppServices& services)
{
    const QString directory = platformSupportDirectory();
    if (directory.isEmpty() || !QDir().mkpath(directory))
        throw std::runtime_error(QStringLiteral("cannot create the application support directory %1").arg(directory).toStdString());
    services.setSupportDirectory(directory);
    appLogger().debug(QStringLiteral("appSupportDirectory: ") + directory);
}

// The store opens at its first job; one read makes a file that cannot be used (a newer
// schema, a corrupt or locked file, a failed upgrade) fail the start-up here, instead
// of every later view.
QFuture<void> openDatabase(AppServices& services)
{
    return flow(uiContext(), store::initDatabase())
        .then([&services](const std::shared_ptr<store::AppDatabase>& database) {
            services.setDatabase(database);
            return store::appDatabase().select(store::Query<store::SubscriptionsTable>().limit(1));
        })
        .then([](const QList<store::Subscription>&) {})
        .future();
}

void logFailure(const QString& tag, QFuture<void> future)
{
    flow(uiContext(), std::move(future)).onFailure([tag](const std::exception_ptr& error) { appLogger().error(tag, errorText(error)); });
}

core_control::CoreControllerOptions coreControllerOptions(AppServices& services)
{
    core_control::CoreControllerOptions options;
    options.hostApi = &services.windowsHostApi();
    options.handlerUsable = [client = &services.coreClient()](const zuel::api::HandlerUsableRequest& request) {
        return client->handlerUsable(request);
    };
    options.runningAsAdmin = [&services] { return services.runningAsAdmin().value_or(false); };
    options.configFilePath = [] { return core_control::configFilePath(); };
    options.subscriptionUpdater = services.subscriptionUpdater();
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

QFuture<void> initApp(AppServices& services, StartupEnvironment environment)
{
    auto env = std::make_shared<StartupEnvironment>(std::move(environment));
    AppServices* app = &services;
    // 1. The start time.
    const qint64 startedAt = env->clock();
    // 2. The toolkit's binding is the host's application object, which exists already.
    std::vector<Step> steps{
        // 3. The back-end client, with the stored session restored.
        [app, env] {
            app->setBackendClient(std::make_unique<BackendClient>(env->backend, std::move(env->backendEnvironment)));
            return flow(uiContext(), app->backendClient()->restoreSession())
                .then([] { appLogger().debug(QStringLiteral("backend client initialized")); })
                .future();
        },
        // 4. The preferences.
        [app] {
            return flow(uiContext(), initPreferences())
                .then([app](const std::shared_ptr<PreferenceStore>& prefs) { app->setPreferences(prefs); })
                .future();
        },
        // 5. Start on boot; its failures are logged and the sequence goes on.
        now([app, env] {
            setUpLaunchAtStartup(*env->startOnBoot, packageInfo(), env->executablePath, app->preferences());
            app->setStartOnBootFacility(env->startOnBoot);
        }),
        // 6. Diagnostic log sharing, from the stored choice.
        [app] {
            logs::setLogSharingEnvironment(logSharingEnvironment(packageInfo(), [app] { return app->coreController(); }));
            return logs::initLogSharing();
        },
        // 7. The support directory, below which every application file lives.
        now([app] { makeSupportDirectory(*app); }),
        // 8. The secure storage options.
        now([app] { app->setSecureStorageOptions(std::make_unique<const SecureStorageOptions>()); }),
        // 9. The database, the window and the admin check at once.
        [app, env] {
            if (!env->window)
                throw std::logic_error("the start-up sequence has no window");
            QFuture<void> database = openDatabase(*app);
            QFuture<void> window = initWindow(*env->window, app->preferences());
            QFuture<void> admin = checkRunningAsAdmin(*app);
            return allSucceeded(uiContext(), {database, window, admin});
        },
        // 10. The store's access objects, the downloader and the core client, first
        // needed by the geo data manager, made with it.
        now([app] {
            app->makeGeoDataManager();
            connectLogUploads(app->coreClient());
            appLogger().debug(QStringLiteral("geoDataManager created"));
        }),
        // 11. Started, not awaited.
        now([app] {
            logFailure(QStringLiteral("ensureWintun"), app->wintunInstaller().ensureWintun());
            logFailure(QStringLiteral("makeGeoDataAvailable"), app->geoDataManager()->makeGeoDataAvailable());
            app->geoDataManager()->scheduleWeeklyUpdate();
        }),
        // 12. The subscription updater.
        now([app] {
            app->setSubscriptionUpdater(std::make_unique<nodes::SubscriptionUpdater>(
                app->coreClient(), store::appDatabase(), store::outboundHandlerDao(), app->preferences(), app->runner()));
            appLogger().debug(QStringLiteral("subscriptionUpdater created"));
        }),
        // 13. The self-update (the package information is cached by now).
        now([app] {
            app->setAutoUpdateService(std::make_unique<AutoUpdateService>(packageInfo().version, app->fileDownloader(), app->preferences(),
                                                                          AutoUpdateOptions::forThisProgram([] { exitApp(); })));
            appLogger().debug(QStringLiteral("autoUpdateService created"));
        }),
        // 14. The core controller.
        now([app] {
            app->setCoreController(std::make_unique<core_control::CoreController>(
                app->runner(), app->coreConfigBuilder(), app->preferences(), store::appDatabase(), coreControllerOptions(*app)));
            appLogger().debug(QStringLiteral("coreController created"));
        }),
        // 15. Not awaited: every user of the core API waits for the client's ready signal.
        now([app] {
            startCoreClient(app->coreClient());
            appLogger().debug(QStringLiteral("coreClient starting"));
        }),
        // 16. The host's shutdown notice, answered by the core controller.
        now([app] {
            app->setShutdownNoticeHandler(std::make_unique<ShutdownNoticeHandler>(*app->coreController()));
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
