#pragma once

#include "app/nodes/selectors/selector_store.h"
#include "app/store/app_database.h"
#include "app/store/dao/node_list_group.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QList>

#include <functional>

namespace kaliro::nodes::selectors {

// The node list's groups (node groups and subscriptions), asked each time a node
// menu opens.
using NodeGroups = std::function<QList<store::NodeListGroup>()>;

// What the selector views read, handed in: the selectors' access object, the nodes'
// (the chains' nodes and the groups' nodes) and the node list's groups. The views
// never open the store themselves.
struct SelectorViewContext {
    SelectorViewContext(store::AppDatabase* database, NodeGroups nodeGroups)
        : selectors(*database), nodes(*database), groups(std::move(nodeGroups))
    {
    }

    SelectorStore selectors;
    store::OutboundHandlerDao nodes;
    NodeGroups groups;
};

}  // namespace kaliro::nodes::selectors
