#pragma once

#include "app/nodes/node_list/node_list_events.h"
#include "app/store/rows.h"

#include <functional>

namespace kaliro::nodes::editor {

class NodeEditor;

// Shows the editor as a page on a narrow window and as a dialog otherwise, and
// takes it over (parents it). Its Save button calls editor->trySave(), its Cancel
// or close button editor->cancel(); it closes on NodeEditor::saved or ::cancelled.
using ShowNodeEditor = std::function<void(NodeEditor* editor)>;
using PostNodeEvent = std::function<void(NodeListEvent event)>;

// "Input Manually": a new node; a saved one is posted as AddNodeEvent (stored into "Default").
void addNodesManually(const ShowNodeEditor& show, const PostNodeEvent& post);

// Edit of a single node's row: a saved node is posted as UpdateNodeEvent over the
// same row. A chain row is not opened here, nor a node whose stored settings the
// editor cannot show (a message bar says why); both return false.
bool editNode(const store::OutboundHandler& node, const ShowNodeEditor& show, const PostNodeEvent& post);

}  // namespace kaliro::nodes::editor
