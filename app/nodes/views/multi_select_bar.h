#pragma once

#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/views/node_list_actions.h"

#include <QScrollArea>

class QMenu;
class QPushButton;

namespace kaliro::nodes {

// Shown below the rows in multi-select mode: delete the marked nodes, add them to a
// node group, or leave the mode. Scrolls sideways when narrow.
class MultiSelectBar : public QScrollArea {
    Q_OBJECT
public:
    explicit MultiSelectBar(const NodeListActions& actions, QWidget* parent = nullptr);

    void setState(const NodeListState& state) { m_state = state; }
    // One entry per node group, "default" included.
    QMenu* groupMenu(QWidget* parent);
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    const NodeListActions& m_actions;
    NodeListState m_state;
    QPushButton* m_delete;
    QPushButton* m_addToGroup;
    QPushButton* m_cancel;
};

}  // namespace kaliro::nodes
