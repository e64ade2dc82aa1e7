#pragma once

#include "app/store/app_database.h"
#include "app/store/dao/node_list_group.h"

#include <QList>

#include <functional>

namespace kaliro::nodes::selectors {

// The node list's groups (node groups and subscriptions), asked each time a node
// menu opens.
using NodeGroups = std::function<QList<store::NodeListGroup>()>;

// What the selector views read: the store (the selectors' rows, the chains' nodes and
// the groups' nodes) and the node list's groups.
struct SelectorViewContext {
    store::AppDatabase* database = nullptr;
    NodeGroups groups;
};

}  // namespace kaliro::nodes::selectors
