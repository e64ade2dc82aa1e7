#pragma once

#include "app/nodes/node_list/node_list_events.h"
#include "app/nodes/node_list/node_list_state.h"

#include <functional>
#include <optional>

namespace kaliro::nodes {

class NodeListController;

// Where the node views send what the user does: events of the node list, the node
// tests (none: every shown node; a row: that node) and the row menu's Edit, which
// opens the editor. A test left unset is simply not started; without `editNode`
// the row menu offers no Edit.
struct NodeListActions {
    std::function<void(NodeListEvent)> post;
    std::function<void(std::optional<NodeRow>)> testLatency;
    std::function<void(std::optional<NodeRow>)> testSpeed;
    std::function<void()> testArea;
    std::function<void(NodeRow)> editNode;

    void send(NodeListEvent event) const
    {
        if (post)
            post(std::move(event));
    }
    void latency(std::optional<NodeRow> row) const
    {
        if (testLatency)
            testLatency(std::move(row));
    }
    void speed(std::optional<NodeRow> row) const
    {
        if (testSpeed)
            testSpeed(std::move(row));
    }
    void area() const
    {
        if (testArea)
            testArea();
    }
};

// Events and node tests posted to the controller.
NodeListActions controllerActions(NodeListController& controller);

}  // namespace kaliro::nodes
