#pragma once

#include "app/nodes/node_list/node_list_state.h"

namespace kaliro::nodes {

// The rows in display order: by the sort when there is one; without a sort the row
// in use (id not 0) moves to the front and the others keep their order.
NodeRows sortNodes(NodeRows nodes, const std::optional<NodeSort>& sort, qint64 inUseNodeId);

// The node an in-use tag of the core names (for a chain, the part before the first
// "-" is the node's tag); 0 when that names no node.
qint64 nodeIdInUse(const std::string& tag);

// The rows with one of the ids first, both parts in their order; unchanged when both
// ids are 0.
NodeRows moveInUseToFront(const NodeRows& nodes, qint64 id4, qint64 id6);

}  // namespace kaliro::nodes
