/*
 * Wires the app-wide services into controllers and reacts to what comes from outside the views:
 * deep links, update notices and changed preferences. A link is sorted into a subscription offer,
 * a sign-in callback or an ignored link, and the first two continue in asynchronous steps that
 * report back on completion. Update notices lead to a single install prompt whose answer is passed
 * to the update service. Optional services may be absent; the matching feature then does nothing,
 * or its accessor throws.
 */
#include "app/frame/root/app_root_state.h"

#include "app/base/app_logger.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/preference_store.h"
#include "app/frame/account/auth_backend.h"
#include "app/frame/account/auth_controller.h"
#include "app/frame/account/auth_repository.h"
#include "app/frame/deep_link/deep_link_listener.h"
#include "app/frame/updates/auto_update_service.h"
#include "app/logs/log_controller.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/subscriptions_controller.h"
#include "app/nodes/subscription_link.h"
#include "app/servers/deployment_tracker.h"

#include <QCoreApplication>
#include <QPointer>

#include <stdexcept>

namespace kaliro::frame {

AppRootState::AppRootState(AppRootServices services, QObject* parent)
    : QObject(parent),
      m_prefs(services.prefs),
      m_locale(services.prefs.language()),
      m_themeMode(services.prefs.themeMode()),
      m_makeProxyState(std::move(services.proxyStateController)),
      m_confirmSubscription(std::move(services.confirmSubscription)),
      m_completeSignIn(std::move(services.completeSignIn))
{
    // The callback is used only here during construction, so it is not kept as a member.
    if (!services.runningAsAdmin && services.registerUrlScheme)
        services.registerUrlScheme();
    // Links arrive from the event loop, once the controllers below exist.
    if (services.deepLinkMessenger)
        m_deepLinks = std::make_unique<DeepLinkListener>(*services.deepLinkMessenger,
            [this](const QString& link) { handleDeepLink(QUrl(link, QUrl::StrictMode)); });
    m_nodeList = std::make_unique<nodes::NodeListController>(
        std::move(services.nodeListDao), services.nodeListCore, services.coreClient, services.subscriptionUpdater, services.prefs);
    // Sent at construction, so loading does not wait for a view to ask for it.
    m_nodeList->add(nodes::LoadNodeListEvent{});
    m_subscriptions = std::make_unique<nodes::SubscriptionsController>(
        store::OutboundHandlerDao(services.database), services.subscriptionUpdater, services.prefs,
        std::move(services.subscriptionPushes));
    m_autoUpdateService = services.autoUpdateService;
    // The replayed state is the one at this moment; each later notice asks the prompt again.
    if (m_autoUpdateService)
        m_installPromptListener = m_autoUpdateService->stateStream().subscribe(
            this, [this, seen = m_autoUpdateService->state().installerNotices](const AutoUpdateState& state) mutable {
                // With 2 notices at construction, the replayed state returns here. A state with 3
                // stores 3 and prompts; further states that still carry 3 changed in something
                // else and return.
                if (state.installerNotices == seen)
                    return;
                seen = state.installerNotices;
                showInstallUpdatePrompt();
            });
    m_exitListener = new ExitListener(this);
    m_deployments = std::make_unique<servers::DeploymentTracker>();
    // Made at once: the connection log is kept from the start, not from its page's first showing.
    if (services.runner && services.coreController)
        m_log = std::make_unique<logs::LogController>(services.prefs, *services.runner, *services.coreController,
                                                      store::OutboundHandlerDao(services.database));
    // The controller works on the repository, so the repository is made first. It is also declared
    // first in the class, which destroys the controller before it.
    if (services.authBackend) {
        m_authRepository = std::make_unique<AuthRepository>(*services.authBackend);
        m_authController = std::make_unique<AuthController>(*m_authRepository);
    }
}

AppRootState::~AppRootState()
{
    // Links stop first, so none can reach a subscriptions controller that is already closed. The
    // controllers are closed while all the members still exist.
    m_deepLinks.reset();
    m_nodeList->close();
    m_subscriptions->close();
    if (m_log)
        m_log->close();
}

logs::LogController& AppRootState::logController()
{
    if (!m_log)
        throw std::logic_error("the root has no connection log");
    return *m_log;
}

core_control::ProxyStateController& AppRootState::proxyStateController()
{
    // If making it throws, the pointer stays null and the next call tries again. The object
    // belongs to whoever the function gets it from; only its address is kept here.
    if (!m_proxyState)
        m_proxyState = &m_makeProxyState();
    return *m_proxyState;
}

AuthRepository& AppRootState::authRepository()
{
    if (!m_authRepository)
        throw std::logic_error("the root has no back-end to sign in with");
    return *m_authRepository;
}

AuthController& AppRootState::authController()
{
    if (!m_authController)
        throw std::logic_error("the root has no back-end to sign in with");
    return *m_authController;
}

void AppRootState::showInstallUpdatePrompt()
{
    // An open prompt blocks a second one until its answer clears the flag.
    if (!m_installPromptHost || !m_autoUpdateService || m_installPromptOpen)
        return;
    const std::optional<PendingInstaller> pending = m_autoUpdateService->pendingInstaller();
    if (!pending)
        return;
    // The service gives notice on several occasions; one prompt is enough.
    m_installPromptOpen = true;
    // The answer may come after the root is destroyed; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<AppRootState> self(this);
    // The version is copied into the callback, so a skip applies to the version the user was shown
    // even if another installer has become pending meanwhile.
    m_installPromptHost->askToInstall(installUpdatePromptTexts(pending->version), [self, version = pending->version](InstallChoice choice) {
        if (!self)
            return;
        // Cleared before the choice is looked at, so every answer lets a later notice prompt
        // again.
        self->m_installPromptOpen = false;
        AutoUpdateService& service = *self->m_autoUpdateService;
        if (choice == InstallChoice::skip)
            service.skipVersion(version);
        if (choice != InstallChoice::install)
            return;
        whenFinished(service.installDownloadedUpdate(), self.data(), [](Outcome<void> installed) {
            if (installed.ok())
                return;
            const QString reason = errorText(installed.error);
            appLogger().error(QStringLiteral("Error installing update"), reason);
            showSnackbar(installFailedText(reason));
        });
    });
}

void AppRootState::setLocale(std::optional<Language> locale)
{
    // Returning on an equal value keeps listeners from redoing their work when nothing changed.
    if (locale == m_locale)
        return;
    m_locale = locale;
    emit localeChanged();
}

void AppRootState::setThemeMode(ThemeMode mode)
{
    if (mode == m_themeMode)
        return;
    m_themeMode = mode;
    emit themeModeChanged();
}

void AppRootState::followStoredAppearance()
{
    // Both setters compare first, so only the preference that really changed emits its signal.
    setLocale(m_prefs.language());
    setThemeMode(m_prefs.themeMode());
}

void AppRootState::handleDeepLink(const QUrl& link)
{
    appLogger().debug(QStringLiteral("Deep link: ") + loggableLink(link));
    const DeepLinkAction action = deepLinkAction(link);
    // The last branch uses std::get, which relies on IgnoredLink being the only alternative left.
    // A new kind of action needs its own branch before it, or std::get throws.
    if (const auto* offer = std::get_if<SubscriptionOffer>(&action)) {
        offerSubscription(*offer);
    } else if (std::holds_alternative<LoginCallback>(action)) {
        appLogger().debug(QStringLiteral("Auth callback received: ") + loggableLink(link));
        completeSignIn(link);
    } else if (const auto& reason = std::get<IgnoredLink>(action).reason; !reason.isEmpty()) {
        appLogger().debug(QStringLiteral("Deep link ignored: ") + reason);
    }
}

void AppRootState::completeSignIn(const QUrl& link)
{
    if (!m_completeSignIn)
        return;
    QFuture<void> exchanged;
    try {
        exchanged = m_completeSignIn(link);
    } catch (...) {
        // An exception thrown before any future exists is turned into a failed future, so
        // immediate and later failures reach the same handler below.
        exchanged = failedFuture(std::current_exception());
    }
    whenFinished(exchanged, this, [](Outcome<void> done) {
        if (done.ok()) {
            showSnackbar(tr2(QStringLiteral("Login Success"), QStringLiteral("登录成功")));
            return;
        }
        // The error is rethrown only to learn its type. A sign-in that nobody is waiting for ends
        // in the debug log, without a message to the user; the empty catch lets every other error
        // fall through to the report below.
        try {
            std::rethrow_exception(done.error);
        } catch (const NoPendingSignInError& stale) {
            // A link left over from an earlier sign-in, or one a web page made up.
            appLogger().debug(QStringLiteral("Auth callback ignored: ") + stale.text());
            return;
        } catch (...) {
        }
        const QString reason = errorText(done.error);
        appLogger().error(QStringLiteral("Error completing sign-in"), reason);
        showSnackbar(reason);
    });
}

void AppRootState::offerSubscription(const SubscriptionOffer& offer)
{
    // A link from any web page can come here: nothing is stored or fetched unasked, and
    // only what the subscription updater can fetch is offered.
    if (!nodes::isSubscriptionLink(offer.link)) {
        // The refused link itself is left out of this log line.
        appLogger().debug(QStringLiteral("Deep link ignored: not an http or https subscription link"));
        showSnackbar(tr2(QStringLiteral("The link was not added: only http and https subscription links can be added"),
            QStringLiteral("未添加该链接：只能添加 http 或 https 订阅链接")));
        return;
    }
    // With nobody to ask there can be no consent, so the offer is dropped.
    if (!m_confirmSubscription)
        return;
    // The continuation copies the offer, because the reference may be gone by the time the user
    // answers.
    QPointer<AppRootState> self(this);
    // Continued on the application, which outlives the root; the root is checked instead.
    m_confirmSubscription(offer).then(QCoreApplication::instance(), [self, offer](bool agreed) {
        // Runs only when the confirmation gives a value: a failed or cancelled future skips this
        // step, so it adds nothing, just as a "no" does.
        if (agreed && self && self->m_subscriptions)
            self->m_subscriptions->add(nodes::AddSubscriptionEvent{offer.name, offer.link});
    });
}

}  // namespace kaliro::frame
