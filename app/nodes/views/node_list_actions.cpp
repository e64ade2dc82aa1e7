/*
 * Binds a set of view callbacks to one controller, each wrapping its arguments in an event for
 * add. The controller is captured by reference and must outlive the returned actions and their
 * copies; editNode is left unset for the caller.
 */
#include "app/nodes/views/node_list_actions.h"

#include "app/nodes/node_list/node_list_controller.h"

namespace kaliro::nodes {

NodeListActions controllerActions(NodeListController& controller)
{
    NodeListActions actions;
    actions.post = [&controller](NodeListEvent event) { controller.add(std::move(event)); };
    // No row stays none, meaning every shown node; a row becomes a list of one.
    const auto rowsOf = [](std::optional<NodeRow> row) {
        return row ? std::optional<NodeRows>(NodeRows{*row}) : std::optional<NodeRows>();
    };
    actions.testLatency = [&controller, rowsOf](std::optional<NodeRow> row) { controller.add(LatencyTestEvent{rowsOf(std::move(row))}); };
    actions.testSpeed = [&controller, rowsOf](std::optional<NodeRow> row) { controller.add(SpeedTestEvent{rowsOf(std::move(row))}); };
    actions.testArea = [&controller] { controller.add(TestAreaEvent{}); };
    return actions;
}

}  // namespace kaliro::nodes
