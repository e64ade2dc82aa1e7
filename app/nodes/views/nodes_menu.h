#pragma once

#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/views/node_list_actions.h"
#include "app/nodes/views/text_input_dialog.h"

#include <QToolButton>

class QMenu;

namespace kaliro::nodes {

// The menu button of the tool row: area test, multi-select, node groups (add,
// delete, pin), deleting unusable nodes and the columns wanted on small screens.
// The menu is built from the state at the moment it opens.
class NodesMenu : public QToolButton {
    Q_OBJECT
public:
    NodesMenu(const NodeListActions& actions, AskText askText, QWidget* parent = nullptr);

    void setState(const NodeListState& state) { m_state = state; }
    QMenu* buildMenu(QWidget* parent);

private:
    void addGroupMenu(QMenu* menu);
    void addColumnMenu(QMenu* menu);

    const NodeListActions& m_actions;
    AskText m_askText;
    NodeListState m_state;
};

}  // namespace kaliro::nodes
