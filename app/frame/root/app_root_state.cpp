#include "app/frame/root/app_root_state.h"

#include "app/base/preference_store.h"
#include "app/logs/log_controller.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/subscriptions_controller.h"
#include "app/servers/deployment_tracker.h"

namespace kaliro::frame {

AppRootState::AppRootState(AppRootServices services, QObject* parent)
    : QObject(parent), m_locale(services.prefs.language()), m_themeMode(services.prefs.themeMode())
{
    m_nodeList = std::make_unique<nodes::NodeListController>(
        std::move(services.nodeListDao), services.nodeListCore, services.coreClient, services.subscriptionUpdater, services.prefs);
    m_nodeList->add(nodes::LoadNodeListEvent{});
    m_subscriptions = std::make_unique<nodes::SubscriptionsController>(
        store::OutboundHandlerDao(services.database), services.subscriptionUpdater, services.prefs,
        std::move(services.subscriptionPushes));
    m_exitListener = new ExitListener(this);

    auto layoutModel = std::make_unique<LayoutModel>();
    m_layoutModel = layoutModel.get();
    m_providers.provideOwned(std::move(layoutModel));
    m_providers.provide(m_nodeList.get());
    m_providers.provide(m_subscriptions.get());
    m_providers.provideOwned(std::make_unique<servers::DeploymentTracker>());
    // Made at once: the connection log is kept from the start, not from its page's first showing.
    m_providers.provideOwned(std::make_unique<logs::LogController>(services.prefs));
    // Its constructor loads the stored choices (ProxyStateLoadEvent).
    m_providers.provideLazily(std::move(services.proxyStateController));
    m_providers.provide(services.autoUpdateService);
}

AppRootState::~AppRootState()
{
    m_nodeList->close();
    m_subscriptions->close();
}

void AppRootState::setLocale(std::optional<Language> locale)
{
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

}  // namespace kaliro::frame
