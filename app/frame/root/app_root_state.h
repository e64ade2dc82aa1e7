#pragma once

#include "app/base/layout_model.h"
#include "app/base/localization.h"
#include "app/base/preference_enums.h"
#include "app/frame/deep_link/deep_link_action.h"
#include "app/frame/root/exit_listener.h"
#include "app/frame/updates/install_update_prompt.h"
#include "app/nodes/subscription_refresher.h"
#include "app/nodes/subscriptions_controller.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QFuture>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kaliro {
class PreferenceStore;
}
namespace kaliro::embedding {
class BinaryMessenger;
}
namespace kaliro::core_control {
class CoreClient;
class CoreController;
class ElvoWindowsPlatform;
class ProxyStateController;
}
namespace kaliro::nodes {
class NodeListController;
class NodeListCore;
class SubscriptionsController;
}
namespace kaliro::logs {
class LogController;
}
namespace kaliro::servers {
class DeploymentTracker;
}

namespace kaliro::frame {

class AuthBackend;
class AuthController;
class AuthRepository;
class AutoUpdateService;
class DeepLinkListener;

// What the root is made from: the app-wide instances in the program, doubles in tests.
struct AppRootServices {
    PreferenceStore& prefs;
    store::AppDatabase& database;
    // The node list's store access (the global outboundHandlerDao).
    store::OutboundHandlerDao nodeListDao;
    nodes::NodeListCore& nodeListCore;
    // The API server's client, for the node tests.
    core_control::CoreClient& coreClient;
    nodes::SubscriptionRefresher& subscriptionUpdater;
    // The app-wide proxy state; asked for on the first lookup only.
    std::function<core_control::ProxyStateController&()> proxyStateController;
    // Absent in processes without one.
    AutoUpdateService* autoUpdateService = nullptr;
    // What the subscription refresh switch and interval tell the running core.
    nodes::RefreshSwitchLinks subscriptionPushes = {};
    // The host's messenger, over which the deep-link facility hands the links; none: no links.
    embedding::BinaryMessenger* deepLinkMessenger = nullptr;
    // An elevated process leaves the URL scheme as it is.
    bool runningAsAdmin = false;
    // Registers the URL scheme (registerUrlScheme in the program); empty: nothing to register.
    std::function<void()> registerUrlScheme = {};
    // Asks the user whether to add the subscription a link offers; gives true to add.
    // Empty: nothing a link offers is added.
    std::function<QFuture<bool>(const SubscriptionOffer&)> confirmSubscription = {};
    // Completes a browser sign-in from its callback link (the back-end client's
    // exchangeCodeFromLink in the program). Empty: callback links are only logged.
    std::function<QFuture<void>(const QUrl&)> completeSignIn = {};
    // The back-end the app-wide sign-in runs over (the back-end client initApp made);
    // none: there is no sign-in (authRepository() and authController() throw).
    AuthBackend* authBackend = nullptr;
    // The core's runner and controller the connection log follows; without both the
    // root has no connection log (logController() throws).
    core_control::ElvoWindowsPlatform* runner = nullptr;
    core_control::CoreController* coreController = nullptr;
};

// The root's state, widget-free: the language and theme the views show, the node list
// and subscription controllers it creates and closes, the exit listener, and the
// app-wide objects it hands the views (the layout model, the node list and
// subscriptions controllers, the deployment tracker, the connection log, the proxy
// state, the update service and the sign-in).
class AppRootState : public QObject {
    Q_OBJECT
public:
    // Reads language and theme from the preferences, starts the URL scheme's registration
    // (when not elevated) and follows the deep links, creates the node list controller
    // and sends it its load event, then the subscriptions controller and the exit listener.
    explicit AppRootState(AppRootServices services, QObject* parent = nullptr);
    // Closes both controllers.
    ~AppRootState() override;

    // The chosen language; none follows the system's.
    const std::optional<Language>& locale() const { return m_locale; }
    ThemeMode themeMode() const { return m_themeMode; }
    // Each tells its listeners only when the value changes.
    void setLocale(std::optional<Language> locale);
    void setThemeMode(ThemeMode mode);
    // The settings changed the stored language or theme: both are read again.
    void followStoredAppearance();

    // One link of the kaliro scheme: a subscription it offers is added once the user
    // agrees and only when its link is http or https (else a message says it was
    // refused); a sign-in callback completes the browser sign-in and says how it went.
    // Logged without query or payload.
    void handleDeepLink(const QUrl& link);

    LayoutModel& layoutModel() { return m_layoutModel; }
    ExitListener& exitListener() { return *m_exitListener; }
    nodes::NodeListController& nodeList() { return *m_nodeList; }
    nodes::SubscriptionsController& subscriptions() { return *m_subscriptions; }
    servers::DeploymentTracker& deploymentTracker() { return *m_deployments; }
    // std::logic_error when the root was made without the core's runner and controller.
    logs::LogController& logController();
    // Made on the first call (its constructor loads the stored choices); throws what
    // making it throws.
    core_control::ProxyStateController& proxyStateController();
    // Null in processes without one.
    AutoUpdateService* autoUpdateService() const { return m_autoUpdateService; }
    // Throw std::logic_error when the root has no back-end.
    AuthRepository& authRepository();
    AuthController& authController();

    // Where the install prompt is shown; set by the views once the window exists (not
    // owned, and it must outlive the state). Until then there is no prompt.
    void setInstallPromptHost(InstallPromptHost* host) { m_installPromptHost = host; }
    // Run on each new notice in the update service's state: offers the downloaded
    // installer when there is one newer than the program, one prompt at a time. "Skip
    // this version" remembers the version and deletes the installer; "Install" starts
    // it and ends the program, and a failure is logged and shown.
    void showInstallUpdatePrompt();

signals:
    void localeChanged();
    void themeModeChanged();

private:
    void offerSubscription(const SubscriptionOffer& offer);
    void completeSignIn(const QUrl& link);

    PreferenceStore& m_prefs;
    std::optional<Language> m_locale;
    ThemeMode m_themeMode;
    LayoutModel m_layoutModel;
    std::unique_ptr<nodes::NodeListController> m_nodeList;
    std::unique_ptr<nodes::SubscriptionsController> m_subscriptions;
    std::unique_ptr<servers::DeploymentTracker> m_deployments;
    std::unique_ptr<logs::LogController> m_log;
    std::function<core_control::ProxyStateController&()> m_makeProxyState;
    core_control::ProxyStateController* m_proxyState = nullptr;
    std::unique_ptr<AuthRepository> m_authRepository;
    std::unique_ptr<AuthController> m_authController;
    ExitListener* m_exitListener;
    AutoUpdateService* m_autoUpdateService = nullptr;
    StreamSubscription m_installPromptListener;
    InstallPromptHost* m_installPromptHost = nullptr;
    bool m_installPromptOpen = false;
    std::function<QFuture<bool>(const SubscriptionOffer&)> m_confirmSubscription;
    std::function<QFuture<void>(const QUrl&)> m_completeSignIn;
    std::unique_ptr<DeepLinkListener> m_deepLinks;
};

}  // namespace kaliro::frame
