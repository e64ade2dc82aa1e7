#include "app/nodes/views/node_list_actions.h"

#include "app/nodes/node_list/node_list_controller.h"

namespace kaliro::nodes {

NodeListActions controllerActions(NodeListController& controller)
{
    NodeListActions actions;
    actions.post = [&controller](NodeListEvent event) { controller.add(std::move(event)); };
    return actions;
}

}  // namespace kaliro::nodes
