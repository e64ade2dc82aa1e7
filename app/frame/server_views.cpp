/*
 * Supplies the page table's row for server management and wires the objects behind it. The first
 * time the page is built, a single set of instances is made: secret store, core API, host-key
 * approval, calls and storage, linked by plain pointers and references. Later builds reuse that
 * set and only refresh the dialog host before handing the shared context to a new page.
 */
#include "app/frame/server_views.h"

#include "app/frame/root/app_root_state.h"
#include "app/frame/startup/app_services.h"
#include "app/frame/views/app_root.h"
#include "app/frame/views/rebuilt_view.h"
#include "app/frame/views/router_outlet.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/secrets/keychain_secret_store.h"
#include "app/servers/core_client_server_api.h"
#include "app/servers/country_lookup.h"
#include "app/servers/server_calls.h"
#include "app/servers/server_storage.h"
#include "app/servers/views/host_key_prompt.h"
#include "app/servers/views/server_management_page.h"
#include "app/servers/views/server_view_context.h"
#include "app/store/app_database.h"
#include "app/store/init_database.h"

namespace kaliro::frame {

namespace {

// The app-wide server instances; like the other singletons they live until the
// process ends.
struct ServerInstances {
    std::unique_ptr<SecretStore> secrets;
    std::unique_ptr<servers::CoreClientServerApi> api;
    std::unique_ptr<servers::DialogHostKeyApproval> approval;
    std::unique_ptr<servers::ServerCalls> calls;
    servers::SystemNameResolver resolver;
    std::unique_ptr<servers::ServerStorage> storage;
    servers::DialogKeyFilePicker filePicker;
    servers::ServerViewContext context{store::managers(store::appDatabase())};
};

// Only the first call's arguments count: later calls return the same object and ignore theirs. The
// instances keep pointers into that first `state`, so it has to live as long as they are used.
ServerInstances& serverInstances(AppRootState& state, const std::shared_ptr<QPointer<AppRoot>>& root, AppServices& services)
{
    // The lambda runs once, at the static's first initialization. The object is held by a plain
    // pointer and not deleted, so no destructor runs for it at exit.
    static ServerInstances* instances = [&] {
        auto* made = new ServerInstances;
        const SecureStorageOptions* options = services.secureStorageOptions();
        // Without configured options the store gets default-constructed ones.
        made->secrets = std::make_unique<KeychainSecretStore>(options ? *options : SecureStorageOptions{});
        made->api = std::make_unique<servers::CoreClientServerApi>(services.coreClient());
        // The window is looked up at each prompt, because the root can be replaced by null in the
        // shared pointer; the prompt then gets no parent.
        made->approval =
            std::make_unique<servers::DialogHostKeyApproval>([root]() -> QWidget* { return *root ? (*root)->window() : nullptr; });
        made->calls = std::make_unique<servers::ServerCalls>(*made->api, *made->secrets, made->approval.get());
        // The lookup callback outlives this lambda, so it copies pointers to the heap object's
        // parts and does not capture the local `made` by reference.
        servers::CoreClientServerApi* api = made->api.get();
        servers::SystemNameResolver* resolver = &made->resolver;
        made->storage =
            std::make_unique<servers::ServerStorage>(made->context.managers, *made->secrets, [resolver, api](const QString& address) {
                return servers::lookupCountryCode(*resolver, *api, address);
            });
        made->context.calls = made->calls.get();
        made->context.storage = made->storage.get();
        made->context.tracker = &state.deploymentTracker();
        made->context.filePicker = &made->filePicker;
        nodes::NodeListController* nodeList = &state.nodeList();
        made->context.addNodes = [nodeList](const QList<store::OutboundHandler>& nodes, const QString& group) {
            nodeList->add(nodes::AddNodesEvent{nodes, group});
        };
        return made;
    }();
    return *instances;
}

}  // namespace

PageTable serverPages(AppRootState& state, std::shared_ptr<QPointer<AppRoot>> root, AppServices& services)
{
    PageTable rows;
    rows.emplace(PageId::serverManagementPage,
                 rebuiltOnAppearanceChange([&state, root, &services](const Page&, bool, QWidget* parent) -> QWidget* {
                     // The instances are made here and not in serverPages, so building the table
                     // alone does not open the secret store.
                     ServerInstances& instances = serverInstances(state, root, services);
                     // Set on each build so that the dialogs use the current root's layout and
                     // outlet. With no root, the host of the previous build stays.
                     if (*root)
                         instances.context.host = FormDialogHost{*root, &(*root)->state().layoutModel(), &(*root)->routerOutlet()};
                     return new servers::ServerManagementPage(instances.context, parent);
                 }));
    return rows;
}

}  // namespace kaliro::frame
