#pragma once

#include "app/store/dao/node_list_group.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/rows.h"

#include <QList>
#include <QMenu>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kaliro::nodes {

// A menu of node groups, each a submenu of its nodes, for choosing a node. Nothing
// is read or built ahead: each opening takes the groups as they are then and reads
// every group's nodes once, concurrently; a submenu's items are made when that
// submenu opens, from the read of this opening. With 10,000 stored nodes a closed
// menu holds no node items, and only the groups the user looks at get them.
class GroupNodesMenu : public QMenu {
    Q_OBJECT
public:
    struct Options {
        // The groups to offer, asked at every opening.
        std::function<QList<store::NodeListGroup>()> groups{};
        // The item's text; default: the node's name.
        std::function<QString(const store::OutboundHandler&)> label{};
        // Which nodes are offered; default: all of them.
        std::function<bool(const store::OutboundHandler&)> offers{};
        // Whether the node's item is ticked; when not given, items have no tick.
        std::function<bool(const store::OutboundHandler&)> ticked{};
        // The node the user chose (a copy of the row as read at this opening).
        std::function<void(const store::OutboundHandler&)> picked{};
    };

    GroupNodesMenu(store::OutboundHandlerDao dao, Options options, QWidget* parent = nullptr);

    // How many times the groups' nodes were read: once per opening.
    int readCount() const { return m_reads; }

private:
    struct GroupNodes;

    void fill();
    void fillGroup(QMenu* submenu, const GroupNodes& group);

    store::OutboundHandlerDao m_dao;
    Options m_options;
    std::vector<std::shared_ptr<GroupNodes>> m_groups;
    int m_reads = 0;
};

}  // namespace kaliro::nodes
