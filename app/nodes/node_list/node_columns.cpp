/*
 * Works out the sort that follows a tap on a column header, from the current sort and fixed rules
 * per column. The functions keep no state: the caller passes the current sort in and stores the
 * result.
 */
#include "app/nodes/node_list/node_columns.h"

namespace kaliro::nodes {

std::optional<ColumnSortBehaviour> columnSortBehaviour(Col column)
{
    switch (column) {
    case Col::countryIcon:
    case Col::remark:
    case Col::remarkProtocol:
    case Col::protocol:
    case Col::ping:
        return ColumnSortBehaviour{1, true};
    case Col::speed:
        return ColumnSortBehaviour{-1, true};
    // Usable and selected rows first; the reverse order is of no use, so a second
    // tap clears the sort.
    case Col::usable:
    case Col::active:
        return ColumnSortBehaviour{-1, false};
    case Col::select:
    case Col::address:
    case Col::sni:
        return std::nullopt;
    }
    // Reached only by a value outside the enumeration, such as one cast from a number.
    return std::nullopt;
}

std::optional<NodeSort> sortAfterTap(const std::optional<NodeSort>& current, Col column)
{
    const std::optional<ColumnSortBehaviour> behaviour = columnSortBehaviour(column);
    if (!behaviour)
        return current;
    if (!current || current->column != column)
        return NodeSort{column, behaviour->firstDirection};
    // Taps on speed give -1, 1, -1 and so on; taps on usable give -1, then no sort, then -1 again.
    if (current->order != behaviour->firstDirection)
        return NodeSort{column, behaviour->firstDirection};
    if (!behaviour->secondTapReverses)
        return std::nullopt;
    return NodeSort{column, -behaviour->firstDirection};
}

std::optional<NodeSort> validSort(const std::optional<NodeSort>& stored)
{
    // A stored order of 0 or 2, for example, counts as unsorted.
    if (stored && (stored->order == 1 || stored->order == -1))
        return stored;
    return std::nullopt;
}

}  // namespace kaliro::nodes
