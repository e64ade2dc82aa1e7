/*
 * Connects the app's views to the app-wide instances and hands them to the shell as factories.
 * appViewFactories gathers one page table per area (settings, nodes, routing, logs, server) and
 * adds builders for the connection button and the home panel. Little is built up front: the
 * lambdas make a page when asked, reading the core controller, the node groups and the root at
 * that moment. The root is reached through a shared QPointer, which callbacks check or pass to
 * formHost, because it becomes null when the root is destroyed. State and services are held by
 * reference and must outlive the factories.
 */
#include "app/frame/app_views.h"

#include "app/base/preference_store.h"
#include "app/base/views/form_dialog.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/paths/app_paths.h"
#include "app/frame/account/views/account_page.h"
#include "app/frame/deep_link/register_url_scheme.h"
#include "app/frame/home/views/add_nodes_button.h"
#include "app/frame/home/views/connection_button.h"
#include "app/frame/home/views/home_panel.h"
#include "app/frame/home/views/node_selection_card.h"
#include "app/frame/root/app_root_state.h"
#include "app/frame/server_views.h"
#include "app/frame/router/app_router.h"
#include "app/frame/settings/advanced/settings_core_control.h"
#include "app/frame/settings/advanced/views/advanced_settings_page.h"
#include "app/frame/settings/advanced/views/proxy_share_page.h"
#include "app/frame/settings/url_launcher.h"
#include "app/frame/settings/views/settings_page_app_bar.h"
#include "app/frame/settings/views/settings_pages.h"
#include "app/frame/settings/views/settings_services.h"
#include "app/frame/startup/app_services.h"
#include "app/frame/startup/log_sharing_setup.h"
#include "app/frame/updates/views/auto_update_tile.h"
#include "app/frame/views/app_root.h"
#include "app/frame/views/log_pages.h"
#include "app/frame/views/page_table.h"
#include "app/frame/views/rebuilt_view.h"
#include "app/frame/views/router_outlet.h"
#include "app/logs/log_sharing.h"
#include "app/logs/views/debug_log_page.h"
#include "app/nodes/editor/views/node_editing.h"
#include "app/nodes/import/views/failed_nodes_dialog.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/selectors/views/selectors_page.h"
#include "app/nodes/views/node_list_actions.h"
#include "app/nodes/subscriptions_controller.h"
#include "app/nodes/views/nodes_page.h"
#include "app/nodes/views/text_input_dialog.h"
#include "app/routing/geo/geo_data_manager.h"
#include "app/routing/views/route_page/route_page.h"
#include "app/routing/views/rule_list/router_rule_form_dialog.h"
#include "app/store/init_database.h"

namespace kaliro::frame {

namespace {

// Without a root the host is empty. With one, it points at the root's own layout model and outlet,
// so it is meant for use while that root exists.
FormDialogHost formHost(const QPointer<AppRoot>& root)
{
    if (!root)
        return {};
    return FormDialogHost{root, &root->state().layoutModel(), &root->routerOutlet()};
}

// The editor's views as a page in narrow windows and a dialog otherwise; Save stores
// only what the view accepts, and the view stays open with its messages if not.
nodes::editor::ShowEditorView showNodeEditor(std::shared_ptr<QPointer<AppRoot>> root)
{
    // Each opened view asks formHost again, so it gets the root of that moment and not the one
    // from when this function was made. The holder is captured by value and so stays alive with
    // the callback.
    return [root](nodes::editor::EditorView view) {
        FormDialogRequest request;
        request.form = view.widget;
        request.title = view.title;
        // The save function is moved out of the view because the request outlives this call.
        // `close` passes true on as the form's result and isn't reached when save() returns false.
        request.save = [save = std::move(view.save)](QWidget*, const FormCloser& close) {
            if (save())
                close(QVariant(true));
        };
        (void)showFormDialog(formHost(*root), std::move(request));
    };
}

// What the clipboard import reaches: the core's decoding, the questions and the
// failed-nodes dialog over the window, and the two controllers.
nodes::ImportServices importServices(const std::shared_ptr<QPointer<AppRoot>>& root, nodes::NodeListController& nodeList,
                                     nodes::SubscriptionsController& subscriptions, core_control::CoreClient& coreClient)
{
    // Looked up at each use, so a question asked after the root is gone gets a null parent and not
    // a dangling one.
    const auto window = [root]() -> QWidget* { return *root ? (*root)->window() : nullptr; };
    // The callbacks keep plain references to the two controllers and the core client, and the
    // shared holder for the window. The controllers and the client must therefore outlive the
    // button that owns these services.
    return nodes::ImportServices{
        .dao = store::outboundHandlerDao(),
        .decode = [&coreClient](const QString& text) { return coreClient.decode(text); },
        .askText = [window](const QString& title) { return nodes::showTextInputDialog(window(), title); },
        .postNodeEvent = [&nodeList](nodes::NodeListEvent event) { nodeList.add(std::move(event)); },
        .addSubscription =
            [&subscriptions](const QString& name, const QString& link) {
                subscriptions.add(nodes::AddSubscriptionEvent{name, link});
            },
        .showFailedNodes = [window](const QStringList& lines) { nodes::showFailedNodesDialog(window(), lines); },
    };
}

// The add-nodes menu: the clipboard import, and "Input Manually", the editor's add
// page, whose result goes to the node list or the subscriptions.
QWidget* addNodesButton(AppRootState& state, const std::shared_ptr<QPointer<AppRoot>>& root, AppServices& services, bool filled,
                        QWidget* parent)
{
    // References are taken here so that the callbacks below capture the controllers themselves; a
    // captured local copy would not be the list the pages show.
    auto& nodeList = state.nodeList();
    auto& subscriptions = state.subscriptions();
    return new AddNodesButton(
        filled, importServices(root, nodeList, subscriptions, services.coreClient()),
        [root, &nodeList, &subscriptions] {
            // A chain's hops are picked from the groups as the list shows them now.
            nodes::editor::addNodesManually(
                {store::outboundHandlerDao(), nodeList.state().groups}, showNodeEditor(root),
                [&nodeList](nodes::NodeListEvent event) { nodeList.add(std::move(event)); },
                [&subscriptions](const QString& name, const QString& link) {
                    subscriptions.add(nodes::AddSubscriptionEvent{name, link});
                });
        },
        parent);
}

// The selectors page (the routing page's "Selector" section); the proxy selector's
// card is the home panel's node selection card.
QWidget* selectorsPage(AppRootState& state, QWidget* parent)
{
    auto& nodeList = state.nodeList();
    // The groups are given as a function and not as a list, so the selectors see the node list as
    // it is when they ask, including nodes added after the page was built.
    const nodes::selectors::SelectorViewContext context{&store::appDatabase(), [&nodeList] { return nodeList.state().groups; }};
    return new nodes::selectors::SelectorsPage(
        context, nodes::selectors::corePushes(*core_control::coreController()),
        [context, &state, &nodeList](QWidget* cardParent) -> QWidget* {
            // The context is copied into this lambda, since the page may ask for the card after
            // selectorsPage has returned and its local context is gone.
            return new NodeSelectionCard(state.proxyStateController(), context, &nodeList, NodeSelectionCard::Placement::selectorsPage,
                                         cardParent);
        },
        nodes::selectors::SelectorsPage::defaultAskName(), parent);
}

// The settings pages over the app-wide instances; `coreControl` is what the Advanced and
// Proxy Share pages ask of the core.
std::shared_ptr<const SettingsServices> settingsServices(AppRootState& state, std::shared_ptr<QPointer<AppRoot>> root,
                                                         std::shared_ptr<SettingsCoreControl> coreControl, AppServices& app)
{
    // The app-wide parts are filled in first and the page builders assigned afterwards, because
    // the advanced page's builder needs a pointer to the finished object.
    auto services = std::make_shared<SettingsServices>(SettingsServices{
        app.preferences(), appRouter(), [root]() -> PageNavigator* { return *root ? &(*root)->routerOutlet() : nullptr; },
        desktopUrlLauncher(), *app.startOnBootFacility(), logs::setLogSharing, [] { return QtFuture::makeReadyFuture(packageInfo()); }});
    // An unknown admin state counts as not running as admin: an empty optional becomes false
    // before treatedAsElevated decides. The answer is taken once, so each account page made from
    // these services offers the same sign-in choices.
    const bool elevated = treatedAsElevated(app.runningAsAdmin().value_or(false));
    services->accountPage = [&state, root, elevated](const SettingsPlace& place, QWidget* parent) -> QWidget* {
        // Built for each page. The navigator is a function here too, so a page that outlives the
        // root gets null from it.
        const AccountViewContext context{state.authRepository(),
                                         state.authController(),
                                         state.layoutModel(),
                                         [root]() -> PageNavigator* { return *root ? &(*root)->routerOutlet() : nullptr; },
                                         appRouter(),
                                         desktopUrlLauncher(),
                                         elevated};
        return new AccountPage(context, place.standalone, place.back, parent);
    };
    services->debugLogPage = [](const SettingsPlace& place, QWidget* parent) -> QWidget* {
        // The controller is fetched when a restart is asked for, not when the page is built.
        const logs::DebugLogCore core{[] { return core_control::coreController()->restartIfConnected(); },
            [] { return core_control::debugLogsDirectory(); }};
        const auto ask = [](QWidget* parent, const QString& title) { return nodes::showTextInputDialog(parent, title, {}, 10); };
        // Only a standalone page gets its own app bar with the back action; an embedded one is
        // given null in its place.
        return new logs::DebugLogPage(*preferenceStore(), core, debugLogActions(ask),
            place.standalone ? settingsPageAppBar(settingItemTitle(SettingItem::debugLog), place.back, nullptr) : nullptr,
            parent);
    };
    // The capture named `services` is a raw pointer on purpose. The function is stored in that
    // same object, so a shared pointer would make the object own itself and it would never be
    // freed. The pointer holds as long as the function is called through that object.
    services->advancedPage = [services = services.get(), coreControl](const SettingsPlace& place, QWidget* parent) -> QWidget* {
        // The navigator of the place where the page is shown comes first, and the root's outlet is
        // the fallback. With neither, no page is made and the caller gets null.
        PageNavigator* navigator = place.navigator ? place.navigator : services->rootNavigator();
        if (!navigator)
            return nullptr;
        return new AdvancedSettingsPage({*preferenceStore(), *coreControl, *navigator, place.back}, place.standalone, parent);
    };
    // One `autoUpdate` key serves both refreshes: the tile's switch also runs the
    // subscription switch's steps.
    services->autoUpdateTile = [&subscriptions = state.subscriptions(), updates = app.autoUpdateService()](QWidget* parent) {
        return new AutoUpdateTile(
            *updates, [&subscriptions](bool on) { subscriptions.switchAutoUpdate(on); }, parent);
    };
    // The root follows the stored language and theme, and rebuilds the views.
    services->appearanceChanged = [root] {
        // The check matters because the services are shared with page builders and can outlive the
        // root.
        if (*root)
            (*root)->state().followStoredAppearance();
    };
    services->layoutModel = &state.layoutModel();
    // Returned as a pointer to const: the pages share this one set and can't replace its
    // functions.
    return services;
}

nodes::SubscriptionsPanelContext subscriptionsPanelContext(AppRootState& state, const std::shared_ptr<QPointer<AppRoot>>& root,
                                                           const std::function<QWidget*(bool, QWidget*)>& addButton)
{
    auto& nodeList = state.nodeList();
    // formHost is evaluated right here, unlike in the lambdas, so the panel keeps the root known
    // when its page is built. The `true` passed to addButton asks for the filled form of the
    // button.
    return nodes::SubscriptionsPanelContext{
        &state.subscriptions(),
        store::outboundHandlerDao(),
        preferenceStore(),
        &state.layoutModel(),
        formHost(*root),
        [&nodeList](nodes::NodeListEvent event) { nodeList.add(std::move(event)); },
        [addButton](QWidget* parent) { return addButton(true, parent); },
    };
}

// The settings pages, and the proxy share page the Advanced page opens.
PageTable settingsPages(std::shared_ptr<const SettingsServices> settings, std::shared_ptr<SettingsCoreControl> coreControl)
{
    PageTable rows;
    // Nine ids share one builder, and makeSettingsRoutePage tells them apart by the page it is
    // given. Each entry holds the shared pointer, so the services live as long as the table.
    for (const PageId id :
         {PageId::settingsSplitPage, PageId::settingsListPage, PageId::accountPage, PageId::generalSettingsPage, PageId::privacyPolicyPage,
          PageId::contactUsPage, PageId::openSourceNoticePage, PageId::advancedSettingsPage, PageId::debugLogPage})
        rows.emplace(id, [settings](const Page& page, bool standalone, QWidget* parent) {
            return makeSettingsRoutePage(*settings, page, standalone, parent);
        });
    // Kept apart from the loop because it needs the core control directly and gets its own back
    // action.
    rows.emplace(PageId::proxySharePage,
                 rebuiltOnAppearanceChange([coreControl](const Page&, bool standalone, QWidget* parent) -> QWidget* {
                     return new ProxySharePage(
                         *preferenceStore(), *coreControl, standalone,
                         [](QWidget*) {
                             // With nothing beneath it on the router's stack, the back action does
                             // nothing.
                             if (appRouter().state().canPop())
                                 appRouter().pop();
                         },
                         parent);
                 }));
    return rows;
}

// The Nodes page.
PageTable nodesPages(AppRootState& state, std::shared_ptr<QPointer<AppRoot>> root, AppServices& services)
{
    PageTable rows;
    rows.emplace(PageId::nodesPage, rebuiltOnAppearanceChange([&state, root, &services](const Page&, bool, QWidget* parent) -> QWidget* {
                     auto& nodeList = state.nodeList();
                     // Captures the state and services by reference and the root holder by value,
                     // because the page keeps this function after the builder has returned.
                     auto addButton = [&state, root, &services](bool filled, QWidget* buttonParent) -> QWidget* {
                         return addNodesButton(state, root, services, filled, buttonParent);
                     };
                     nodes::NodeListActions actions = nodes::controllerActions(nodeList);
                     // Replaces the edit action among those made by controllerActions. The groups
                     // are read at the moment of editing, and the editor's result goes back as an
                     // event to the same controller that feeds the page.
                     actions.editNode = [root, &nodeList](nodes::NodeRow row) {
                         nodes::editor::editNode(*row, {store::outboundHandlerDao(), nodeList.state().groups}, showNodeEditor(root),
                                                 [&nodeList](nodes::NodeListEvent event) { nodeList.add(std::move(event)); });
                     };
                     auto* nodesPage =
                         new nodes::NodesPage(std::move(actions), nodeList.stream(), state.proxyStateController().stateStream(),
                                              state.layoutModel(), addButton, nodes::NodesPage::defaultAskText(), parent);
                     // The panel gets the same addButton function as the page, so nodes added from
                     // either place go through the same two controllers.
                     nodesPage->showSubscriptions(subscriptionsPanelContext(state, root, addButton));
                     return nodesPage;
                 }));
    return rows;
}

// The routing page; its "Selector" section is the selectors page of the nodes.
PageTable routingPages(AppRootState& state, std::shared_ptr<QPointer<AppRoot>> root, AppServices& services)
{
    PageTable rows;
    rows.emplace(PageId::routePage, rebuiltOnAppearanceChange([&state, root, &services](const Page&, bool, QWidget* parent) -> QWidget* {
        auto& proxyState = state.proxyStateController();
        // Made anew each time the page is built. The form host and the rule form are bound to the
        // root of that moment, while proxy events go to the controller that belongs to the state.
        const routing::RouteModesContext modes{store::managers(store::appDatabase()),
            [&proxyState](const core_control::ProxyStateEvent& event) { proxyState.add(event); },
            routing::showRouterRuleForm(formHost(*root), store::managers(store::appDatabase())), &state.layoutModel(),
            formHost(*root)};
        // The Simple form's lists and the Set section; rule files are fetched after a set's save.
        routing::SetListServices setLists{store::managers(store::appDatabase()),
            routing::coreSetEntries(*core_control::coreController()), {routing::coreRuleFileParser(services.coreClient())}, {}};
        // The manager is asked for at each call. Without one, a finished future is returned, so
        // whatever waits for the geo data goes on at once.
        routing::MakeGeoDataAvailable geoData = [&services] {
            return services.geoDataManager() ? services.geoDataManager()->makeGeoDataAvailable() : QtFuture::makeReadyFuture();
        };
        // setLists and geoData are moved from here and must not be used below this line.
        routing::SetsPageServices sets{std::move(setLists), std::move(geoData), formHost(*root), {}};
        return new routing::RoutePage({preferenceStore(), modes, [&state](QWidget* sectionParent) {
            return selectorsPage(state, sectionParent);
        }, std::move(sets)}, parent);
    }));
    return rows;
}

}  // namespace

ShellViewFactories appViewFactories(AppRootState& state, std::shared_ptr<QPointer<AppRoot>> root, AppServices& services)
{
    // One control object serves both the Advanced page and the Proxy Share page, which are built
    // by different entries of the table.
    auto coreControl = std::make_shared<CoreControllerSettingsControl>(*core_control::coreController());
    PageTable pages;
    // settingsPages takes the services and the core control separately: the services already carry
    // the control for the Advanced page, and the second argument is for the Proxy Share page.
    addPages(pages, settingsPages(settingsServices(state, root, coreControl, services), coreControl));
    addPages(pages, nodesPages(state, root, services));
    addPages(pages, routingPages(state, root, services));
    addPages(pages, logPages(state));
    addPages(pages, serverPages(state, root, services));
    // The members are filled by position: connection button, home panel, then pages. The lambdas
    // capture `state` by reference, so the returned struct must not outlive it.
    return ShellViewFactories{
        [&state](Size size, bool raised, QWidget* parent) -> QWidget* {
            // The button listens to the core's status stream but doesn't call the core itself;
            // what it wants done goes as an event to the proxy state controller.
            return new ConnectionButton(
                size, raised, core_control::coreController()->statusStream(),
                [&state](const core_control::ProxyStateEvent& event) { state.proxyStateController().add(event); }, parent);
        },
        [&state](QWidget* parent) -> QWidget* {
            // The panel is built by an inner function, so RebuiltView can make it again. The
            // holder it passes in is the parent of each new panel, while the outer parent belongs
            // to the wrapper.
            return new RebuiltView(
                [&state](QWidget* holder) -> QWidget* {
                    auto& nodeList = state.nodeList();
                    return new HomePanel(
                        state.proxyStateController(), store::appDatabase(), &nodeList, [&nodeList] { return nodeList.state().groups; },
                        holder);
                },
                parent);
        },
        pageFactoryOf(std::move(pages)),
    };
}

}  // namespace kaliro::frame
