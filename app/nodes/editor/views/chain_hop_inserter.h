#pragma once

#include "app/store/dao/node_list_group.h"
#include "app/store/dao/outbound_handler_dao.h"

#include "zuel/handler.pb.h"

#include <QList>
#include <QWidget>

class QMenu;
class QToolButton;

namespace kaliro::nodes::editor {

// Where "Use Existing Node" finds its nodes: the node list's groups as they were when
// the editor opened, and the store that holds their nodes.
struct HopSource {
    store::OutboundHandlerDao dao;
    QList<store::NodeListGroup> groups;
};

// The add button between two hops of a chain, for one insertion position: its menu
// offers a new node to fill in or a copy of a single node of a group
// (ExistingNodeMenu: chains are not offered; the groups' nodes are read each time
// the menu opens).
class ChainHopInserter final : public QWidget {
    Q_OBJECT
public:
    ChainHopInserter(int position, const HopSource& source, QWidget* parent = nullptr);

    QToolButton* button() const { return m_button; }
    QMenu* menu() const { return m_menu; }

signals:
    void newNodeChosen(int position);
    void nodeChosen(int position, const zuel::OutboundHandlerConfig& config);

private:
    int m_position;
    QToolButton* m_button;
    QMenu* m_menu;
};

}  // namespace kaliro::nodes::editor
