#include "app/frame/app_views.h"

#include "app/base/preference_store.h"
#include "app/base/views/form_dialog.h"
#include "app/core_control/controller/core_controller.h"
#include "app/core_control/paths/app_paths.h"
#include "app/frame/home/add_nodes_button.h"
#include "app/frame/home/connection_button.h"
#include "app/frame/home/home_panel.h"
#include "app/frame/home/node_selection_card.h"
#include "app/frame/root/app_root_state.h"
#include "app/frame/router/app_router.h"
#include "app/frame/settings/url_launcher.h"
#include "app/frame/settings/views/settings_page_app_bar.h"
#include "app/frame/settings/views/settings_pages.h"
#include "app/frame/settings/views/settings_services.h"
#include "app/frame/startup/app_globals.h"
#include "app/frame/views/app_root.h"
#include "app/frame/views/router_outlet.h"
#include "app/logs/log_sharing.h"
#include "app/logs/views/debug_log_page.h"
#include "app/nodes/editor/views/node_editing.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/selectors/views/selectors_page.h"
#include "app/nodes/views/node_list_actions.h"
#include "app/nodes/views/nodes_page.h"
#include "app/store/init_database.h"

namespace kaliro::frame {

namespace {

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
    return [root](nodes::editor::EditorView view) {
        FormDialogRequest request;
        request.form = view.widget;
        request.title = view.title;
        request.save = [save = std::move(view.save)](QWidget*, const FormCloser& close) {
            if (save())
                close(QVariant(true));
        };
        (void)showFormDialog(formHost(*root), std::move(request));
    };
}

// The add-nodes menu: the clipboard import is still to come; "Input Manually" opens the
// node and chain editor and adds what it saves to the list.
AddNodesActions addNodesActions(const std::shared_ptr<QPointer<AppRoot>>& root, nodes::NodeListController& nodeList)
{
    AddNodesActions actions = comingAddNodesActions(formHost(*root));
    actions.inputManually = [root, &nodeList] {
        // A chain's hops are picked from the groups as the list shows them now.
        nodes::editor::addNodesManually({store::outboundHandlerDao(), nodeList.state().groups}, showNodeEditor(root),
            [&nodeList](nodes::NodeListEvent event) { nodeList.add(std::move(event)); });
    };
    return actions;
}

// The selectors page (the routing page's "Selector" section, which is all of it for
// now); the proxy selector's card is the home panel's node selection card.
QWidget* selectorsPage(nodes::NodeListController& nodeList, QWidget* parent)
{
    const nodes::selectors::SelectorViewContext context{&store::appDatabase(), [&nodeList] { return nodeList.state().groups; }};
    return new nodes::selectors::SelectorsPage(context, nodes::selectors::corePushes(*core_control::coreController()),
        [context, &nodeList](QWidget* cardParent) -> QWidget* {
            return new NodeSelectionCard(proxyStateController(), context, &nodeList, NodeSelectionCard::Placement::selectorsPage,
                                         cardParent);
        },
        nodes::selectors::SelectorsPage::defaultAskName(), parent);
}

// The settings pages over the app-wide instances. No update tile, account or advanced
// page yet: their places show placeholders.
std::shared_ptr<const SettingsServices> settingsServices(std::shared_ptr<QPointer<AppRoot>> root)
{
    auto services = std::make_shared<SettingsServices>(SettingsServices{
        *preferenceStore(), appRouter(),
        [root]() -> PageNavigator* { return *root ? &(*root)->routerOutlet() : nullptr; },
        desktopUrlLauncher(), *startOnBootFacility(), logs::setLogSharing,
        [] { return QtFuture::makeReadyFuture(packageInfo()); }});
    services->debugLogPage = [](const SettingsPlace& place, QWidget* parent) -> QWidget* {
        const logs::DebugLogCore core{[] { return core_control::coreController()->restartIfConnected(); },
            [] { return core_control::debugLogsDirectory(); }};
        return new logs::DebugLogPage(*preferenceStore(), core,
            place.standalone ? settingsPageAppBar(settingItemTitle(SettingItem::debugLog), place.back, nullptr) : nullptr,
            parent);
    };
    return services;
}

}  // namespace

ShellViewFactories appViewFactories(AppRootState& state, std::shared_ptr<QPointer<AppRoot>> root)
{
    auto& nodeList = state.providers().get<nodes::NodeListController>();
    std::shared_ptr<const SettingsServices> settings = settingsServices(root);
    return ShellViewFactories{
        [](Size size, bool raised, QWidget* parent) -> QWidget* {
            return new ConnectionButton(size, raised, core_control::coreController()->statusStream(),
                [](const core_control::ProxyStateEvent& event) { proxyStateController().add(event); }, parent);
        },
        [&nodeList](QWidget* parent) -> QWidget* {
            return new HomePanel(proxyStateController(), store::appDatabase(), &nodeList,
                                 [&nodeList] { return nodeList.state().groups; }, parent);
        },
        [&state, &nodeList, root, settings](const Page& page, bool standalone, QWidget* parent) -> QWidget* {
            if (QWidget* settingsPage = makeSettingsRoutePage(*settings, page, standalone, parent))
                return settingsPage;
            if (page.id == PageId::routePage)
                return selectorsPage(nodeList, parent);
            if (page.id != PageId::nodesPage)
                return nullptr;
            auto addButton = [root, &nodeList](bool filled, QWidget* buttonParent) -> QWidget* {
                return new AddNodesButton(filled, addNodesActions(root, nodeList), buttonParent);
            };
            nodes::NodeListActions actions = nodes::controllerActions(nodeList);
            actions.editNode = [root, &nodeList](nodes::NodeRow row) {
                nodes::editor::editNode(*row, {store::outboundHandlerDao(), nodeList.state().groups}, showNodeEditor(root),
                    [&nodeList](nodes::NodeListEvent event) { nodeList.add(std::move(event)); });
            };
            return new nodes::NodesPage(std::move(actions), nodeList.stream(),
                proxyStateController().stateStream(), state.layoutModel(), addButton, nodes::NodesPage::defaultAskText(), parent);
        },
    };
}

}  // namespace kaliro::frame
