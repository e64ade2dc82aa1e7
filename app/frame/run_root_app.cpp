/*
 * Builds the application's root view from the app-wide services in one pass: the state, the view
 * factories over that state, the root widget that takes both over, and then the shell. Callbacks
 * are needed before the widget exists, so they share a guarded pointer that stays empty until the
 * root is made and is read at each call. Later user actions travel back through these callbacks to
 * the services, which therefore have to outlive the root.
 */
#include "app/frame/run_root_app.h"

#include "app/frame/app_views.h"

#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/runner/elvo_windows_platform.h"
#include "app/frame/deep_link/register_url_scheme.h"
#include "app/frame/deep_link/subscription_offer_queue.h"
#include "app/frame/deep_link/views/subscription_confirmation_dialog.h"
#include "app/frame/router/app_router.h"
#include "app/frame/router/route_config.h"
#include "app/frame/startup/app_services.h"
#include "app/frame/startup/shutdown_notice.h"
#include "app/frame/updates/auto_update_service.h"
#include "app/frame/updates/views/install_update_dialog.h"
#include "app/frame/views/app_root.h"
#include "app/nodes/subscription_updater.h"
#include "app/nodes/views/subscription_failure_dialog.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/init_database.h"
#include "platform/embedding/app_entry.h"

namespace kaliro::frame {

AppRoot* runRootApp(embedding::AppEntryContext& context, AppServices& services)
{
    // The shared_ptr gives the callbacks one common slot, and the QPointer in it turns null if the
    // widget is destroyed.
    auto rootRef = std::make_shared<QPointer<AppRoot>>();
    // One confirmation at a time, however many links arrive.
    auto offers = std::make_shared<SubscriptionOfferQueue>(
        [rootRef](const SubscriptionOffer& offer) { return confirmSubscriptionOffer(*rootRef, offer); });
    // Dereferenced at once, so the controller has to exist before this function is called.
    core_control::CoreController& coreController = *services.coreController();
    AutoUpdateService* autoUpdates = services.autoUpdateService();
    BackendClient* backend = services.backendClient();
    // Elevation is read once here, and an unknown answer counts as not elevated. The proxy state
    // controller is passed as a callback instead, so it is looked up when asked for.
    auto state = std::make_unique<AppRootState>(AppRootServices{
        services.preferences(),
        store::appDatabase(),
        store::outboundHandlerDao(),
        services.nodeListCore(),
        services.coreClient(),
        *services.subscriptionUpdater(),
        [&services]() -> core_control::ProxyStateController& { return services.proxyStateController(); },
        autoUpdates,
        nodes::RefreshSwitchLinks{
            [&coreController](bool on) { return coreController.setAutoSubscriptionUpdate(on); },
            [&coreController](int minutes) { return coreController.setSubscriptionInterval(minutes); },
            [autoUpdates](bool on) { autoUpdates->setAutoUpdate(on); },
        },
        &context.messenger(),
        treatedAsElevated(services.runningAsAdmin().value_or(false)),
        [] { registerUrlScheme(); },
        [offers](const SubscriptionOffer& offer) { return offers->confirm(offer); },
        [backend](const QUrl& link) { return backend->exchangeCodeFromLink(link); },
        backend,
        &services.runner(),
        &coreController,
    });
    // The factories are made while `state` still owns the object. Moving the unique_ptr afterwards
    // does not move the object itself, so the reference given here keeps pointing at it.
    ShellViewFactories factories = appViewFactories(*state, rootRef, services);
    auto* root = new AppRoot(context.parentWidget(), std::move(state), std::move(factories), routeConfig(), appRouter());
    *rootRef = root;
    root->state().setInstallPromptHost(new InstallUpdateDialogHost(root));
    // The "Failure detail" action of an update's message opens its dialog over the root.
    services.subscriptionUpdater()->setFailureDetailPresenter([rootRef](const nodes::UpdateResult& result) {
        // An update can end when there is no root to open a dialog over; its result is then
        // dropped here.
        if (*rootRef)
            nodes::showSubscriptionFailureDialog(result, *rootRef);
    });
    context.setRootView(root);
    core_control::ElvoWindowsPlatform& runner = services.runner();
    root->startShell(ShellDependencies{
        services.preferences(),
        coreController,
        root->state().proxyStateController(),
        [&runner] { return runner.status(); },
        [&services] { return services.runningAsAdmin().value_or(false); },
    });
    services.shutdownNoticeHandler()->setReceiver(root->windowTrayHost().exit());
    return root;
}

}  // namespace kaliro::frame
