#pragma once

#include "app/nodes/editor/views/chain_hop_inserter.h"
#include "app/nodes/node_list/node_list_events.h"
#include "app/store/rows.h"

#include <QString>

#include <functional>

class QWidget;

namespace kaliro::nodes::editor {

// One of the editor's views as its host gets it: the host takes the widget over,
// shows it under `title` as a page on a narrow window and as a dialog otherwise,
// calls `save` from its Save button and closes when that returns true. Cancel and
// the close button close it without a result.
struct EditorView {
    QWidget* widget = nullptr;
    QString title;
    std::function<bool()> save;
};
using ShowEditorView = std::function<void(EditorView view)>;
using PostNodeEvent = std::function<void(NodeListEvent event)>;
// The subscriptions controller's add event.
using AddSubscription = std::function<void(const QString& name, const QString& link)>;

// "Input Manually": AddNodePage on its Subscription tab. A saved node or chain is
// posted as AddNodeEvent with a new row (stored into "default"); a saved subscription
// goes to `addSubscription` with its name as entered, an empty one included.
void addNodesManually(const HopSource& hops, const ShowEditorView& show, const PostNodeEvent& post,
                      const AddSubscription& addSubscription);

// Edit of a node's row: a single node in the node editor, a chain in ChainProxyPage;
// the result is posted as UpdateNodeEvent over the same row. A node whose stored
// settings the editor cannot show is not opened (a message bar says why) and
// returns false.
bool editNode(const store::OutboundHandler& node, const HopSource& hops, const ShowEditorView& show,
              const PostNodeEvent& post);

}  // namespace kaliro::nodes::editor
