#include "app/frame/run_root_app.h"

#include "app/frame/app_views.h"

#include "app/base/preference_store.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/runner/elvo_windows_impl.h"
#include "app/frame/deep_link/register_url_scheme.h"
#include "app/frame/deep_link/subscription_offer_queue.h"
#include "app/frame/deep_link/views/subscription_confirmation_dialog.h"
#include "app/frame/router/app_router.h"
#include "app/frame/router/route_config.h"
#include "app/frame/startup/app_globals.h"
#include "app/frame/startup/shutdown_notice.h"
#include "app/frame/updates/auto_update_service.h"
#include "app/frame/updates/views/install_update_dialog.h"
#include "app/frame/views/app_root.h"
#include "app/nodes/node_list/node_list_core.h"
#include "app/nodes/subscription_updater.h"
#include "app/nodes/views/subscription_failure_dialog.h"
#include "app/store/init_database.h"
#include "platform/embedding/app_entry.h"

namespace kaliro::frame {

AppRoot* runRootApp(embedding::AppEntryContext& context)
{
    // What the node list uses of the core controller; kept, like the root, for the process.
    static auto* nodeListCore = new nodes::CoreControllerNodeListCore(
        *core_control::coreController(), *core_control::ElvoWindowsPlatform::instance());
    auto rootRef = std::make_shared<QPointer<AppRoot>>();
    // One confirmation at a time, however many links arrive.
    auto offers = std::make_shared<SubscriptionOfferQueue>(
        [rootRef](const SubscriptionOffer& offer) { return confirmSubscriptionOffer(*rootRef, offer); });
    auto state = std::make_unique<AppRootState>(AppRootServices{
        *preferenceStore(),
        store::appDatabase(),
        outboundHandlerDao(),
        *nodeListCore,
        coreClient(),
        *subscriptionUpdater(),
        []() -> core_control::ProxyStateController& { return proxyStateController(); },
        autoUpdateService(),
        nodes::RefreshSwitchLinks{
            [](bool on) { return core_control::coreController()->setAutoSubscriptionUpdate(on); },
            [](int minutes) { return core_control::coreController()->setSubscriptionInterval(minutes); },
            [](bool on) { autoUpdateService()->setAutoUpdate(on); },
        },
        &context.messenger(),
        treatedAsElevated(runningAsAdmin().value_or(false)),
        [] { registerUrlScheme(); },
        [offers](const SubscriptionOffer& offer) { return offers->confirm(offer); },
        [](const QUrl& link) { return backendClient()->exchangeCodeFromLink(link); },
        backendClient(),
    });
    ShellViewFactories factories = appViewFactories(*state, rootRef);
    auto* root = new AppRoot(context.parentWidget(), std::move(state), std::move(factories), routeConfig(), appRouter());
    *rootRef = root;
    root->state().setInstallPromptHost(new InstallUpdateDialogHost(root));
    // The "Failure detail" action of an update's message opens its dialog over the root.
    subscriptionUpdater()->setFailureDetailPresenter([rootRef](const nodes::UpdateResult& result) {
        if (*rootRef)
            nodes::showSubscriptionFailureDialog(result, *rootRef);
    });
    context.setRootView(root);
    root->startShell(ShellDependencies{
        *preferenceStore(),
        *core_control::coreController(),
        root->state().proxyStateController(),
        [] { return core_control::ElvoWindowsPlatform::instance()->status(); },
        [] { return runningAsAdmin().value_or(false); },
    });
    shutdownNoticeHandler()->setReceiver(root->windowTrayHost().exit());
    return root;
}

}  // namespace kaliro::frame
