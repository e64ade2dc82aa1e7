/*
 * Opens the editing views for nodes and turns what they save into list events. A page is made
 * without a parent, has its signals connected to the callbacks and is then handed to `show`, whose
 * host takes it over. For a single node, the host's save call runs trySave(), and its saved()
 * signal posts the event before the host learns that it may close.
 */
#include "app/nodes/editor/views/node_editing.h"

#include "app/base/app_logger.h"
#include "app/base/notifier.h"
#include "app/nodes/editor/node_rows.h"
#include "app/nodes/editor/views/add_node_page.h"
#include "app/nodes/editor/views/chain_proxy_page.h"
#include "app/nodes/editor/views/node_editor.h"

namespace kaliro::nodes::editor {

namespace {

void editChain(const store::OutboundHandler& node, const HopSource& hops, const ShowEditorView& show,
               const PostNodeEvent& post)
{
    auto* page = new ChainProxyPage(node.config->chain(), hops);
    // The row and the callback are captured by value: the page lives on after this function
    // returns, when the caller's references may be gone.
    QObject::connect(page, &ChainProxyPage::saved, page,
                     [post, node](const zuel::ChainHandlerConfig& chain) { post(UpdateNodeEvent{editedChainRow(node, chain)}); });
    show({page, ChainProxyPage::title(), [page] { return page->trySave().has_value(); }});
}

}  // namespace

void addNodesManually(const HopSource& hops, const ShowEditorView& show, const PostNodeEvent& post,
                      const AddSubscription& addSubscription)
{
    auto* page = new AddNodePage(AddNodePage::Tab::subscription, hops);
    // The page is also the context object, so the connection ends with it.
    QObject::connect(page, &AddNodePage::nodeSaved, page, [post](const store::OutboundHandler& node) { post(AddNodeEvent{node}); });
    QObject::connect(page, &AddNodePage::chainSaved, page,
                     [post](const zuel::ChainHandlerConfig& chain) { post(AddNodeEvent{newChainRow(chain)}); });
    QObject::connect(page, &AddNodePage::subscriptionSaved, page,
                     [addSubscription](const SubscriptionInput& input) { addSubscription(input.name, input.link); });
    // The tab bar heads the page.
    show({page, QString(), [page] { return page->trySave(); }});
}

bool editNode(const store::OutboundHandler& node, const HopSource& hops, const ShowEditorView& show,
              const PostNodeEvent& post)
{
    // Chains go to their own page and never reach NodeFields, which takes a single outbound.
    // node.config must be set, as it is used unchecked.
    if (node.config->has_chain()) {
        editChain(node, hops, show, post);
        return true;
    }
    // The fields are made before any widget, so when NodeFields throws there is no page to take
    // down and only the message is shown.
    std::unique_ptr<NodeFields> fields;
    try {
        fields = std::make_unique<NodeFields>(&node.config->outbound());
    } catch (const std::exception& e) {
        appLogger().error(QStringLiteral("edit node"), e);
        showSnackbar(QString::fromUtf8(e.what()));
        return false;
    }
    auto* editor = new NodeEditor(std::move(fields), node);
    QObject::connect(editor, &NodeEditor::saved, editor, [post](const store::OutboundHandler& edited) { post(UpdateNodeEvent{edited}); });
    show({editor, editor->title(), [editor] { return editor->trySave().has_value(); }});
    return true;
}

}  // namespace kaliro::nodes::editor
