#include "app/nodes/editor/views/node_editing.h"

#include "app/base/app_logger.h"
#include "app/base/notifier.h"
#include "app/nodes/editor/views/node_editor.h"

namespace kaliro::nodes::editor {

void addNodesManually(const ShowNodeEditor& show, const PostNodeEvent& post)
{
    auto* editor = new NodeEditor(std::make_unique<NodeFields>(), std::nullopt);
    QObject::connect(editor, &NodeEditor::saved, editor, [post](const store::OutboundHandler& node) { post(AddNodeEvent{node}); });
    show(editor);
}

bool editNode(const store::OutboundHandler& node, const ShowNodeEditor& show, const PostNodeEvent& post)
{
    if (!node.config.has_outbound())
        return false;
    std::unique_ptr<NodeFields> fields;
    try {
        fields = std::make_unique<NodeFields>(&node.config.outbound());
    } catch (const std::exception& e) {
        appLogger().error(QStringLiteral("edit node"), e);
        showSnackbar(QString::fromUtf8(e.what()));
        return false;
    }
    auto* editor = new NodeEditor(std::move(fields), node);
    QObject::connect(editor, &NodeEditor::saved, editor, [post](const store::OutboundHandler& edited) { post(UpdateNodeEvent{edited}); });
    show(editor);
    return true;
}

}  // namespace kaliro::nodes::editor
