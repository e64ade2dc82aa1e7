#include "app/frame/app_views.h"

#include "app/base/views/form_dialog.h"
#include "app/core_control/controller/core_controller.h"
#include "app/frame/home/add_nodes_button.h"
#include "app/frame/home/connection_button.h"
#include "app/frame/home/home_panel.h"
#include "app/frame/root/app_root_state.h"
#include "app/frame/startup/app_globals.h"
#include "app/frame/views/app_root.h"
#include "app/frame/views/router_outlet.h"
#include "app/nodes/editor/views/node_editing.h"
#include "app/nodes/editor/views/node_editor.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/store/init_database.h"

namespace kaliro::frame {

namespace {

FormDialogHost formHost(const QPointer<AppRoot>& root)
{
    if (!root)
        return {};
    return FormDialogHost{root, &root->state().layoutModel(), &root->routerOutlet()};
}

// The node editor as a page in narrow windows and a dialog otherwise; Save stores the
// node only when every field passes, and the editor stays open with its messages if not.
nodes::editor::ShowNodeEditor showNodeEditor(std::shared_ptr<QPointer<AppRoot>> root)
{
    return [root](nodes::editor::NodeEditor* editor) {
        FormDialogRequest request;
        request.form = editor;
        request.title = editor->title();
        request.save = [editor](QWidget*, const FormCloser& close) {
            if (editor->trySave())
                close(QVariant(true));
        };
        (void)showFormDialog(formHost(*root), std::move(request));
    };
}

}  // namespace

ShellViewFactories appViewFactories(AppRootState& state, std::shared_ptr<QPointer<AppRoot>> root)
{
    auto& nodeList = state.providers().get<nodes::NodeListController>();
    return ShellViewFactories{
        [](Size size, bool raised, QWidget* parent) -> QWidget* {
            return new ConnectionButton(size, raised, core_control::coreController()->statusStream(),
                [](const core_control::ProxyStateEvent& event) { proxyStateController().add(event); }, parent);
        },
        [&nodeList](QWidget* parent) -> QWidget* {
            return new HomePanel(proxyStateController(), store::appDatabase(), &nodeList, parent);
        },
        [](const Page&, bool, QWidget*) -> QWidget* { return nullptr; },
    };
}

}  // namespace kaliro::frame
