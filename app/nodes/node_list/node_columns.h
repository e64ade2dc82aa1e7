#pragma once

#include "app/nodes/node_list/node_list_state.h"

#include <optional>

namespace kaliro::nodes {

// How the header of a column sorts: the direction of a first tap, and whether a
// second tap reverses it (otherwise it clears the sort). Columns without a sort
// give none.
struct ColumnSortBehaviour {
    int firstDirection;
    bool secondTapReverses;
};
std::optional<ColumnSortBehaviour> columnSortBehaviour(Col column);

// The sort after a tap on the header of `column`: a first tap sorts in the column's
// first direction, a second tap reverses it or clears it, a third after a reverse
// goes back to the first direction. Columns without a sort leave the sort as it is.
std::optional<NodeSort> sortAfterTap(const std::optional<NodeSort>& current, Col column);

// The stored sort as the list applies it: a direction other than 1 or -1 is no sort.
std::optional<NodeSort> validSort(const std::optional<NodeSort>& stored);

}  // namespace kaliro::nodes
