#pragma once

#include "app/base/preference_enums.h"
#include "app/core_control/proxy_state/proxy_state.h"
#include "app/nodes/node_list/node_list_state.h"

#include <QList>

#include <optional>

namespace kaliro::nodes {

// Header and rows lay their cells out the same way: this gap on either side.
inline constexpr int kTableSideGap = 8;
inline constexpr int kNodeRowHeight = 50;

// The columns shown by the header and every row, in order. `windowWidth` none: not
// measured yet, taken as narrow.
QList<Col> visibleColumns(std::optional<double> windowWidth, bool multiSelect, const NodeColumnFlags& flags,
                          const core_control::ProxyState& proxy);

// The fixed width of a column; none for the flexible ones (remark, remark with
// protocol, address, SNI), which share what is left by `flexWeight`. Wide: above 600.
std::optional<int> columnWidth(Col column, std::optional<double> windowWidth, bool chinese);
int flexWeight(Col column);

// Where each column's cell sits in a row `rowWidth` wide: x and width per column.
struct CellSpan {
    int x;
    int width;
};
QList<CellSpan> cellSpans(const QList<Col>& columns, int rowWidth, std::optional<double> windowWidth, bool chinese);

// The node is the one the automatic selector uses while connected.
bool isInUse(qint64 nodeId, qint64 inUseNodeId, const core_control::ProxyState& proxy);

// The check mark at a row's left edge: the node in use, or, while the Select column
// is not wanted, the manually chosen node on a narrow window (an unmeasured one
// counts as narrow), so that a narrow window still tells which node is chosen.
bool showRowMarker(bool inUse, bool showActive, ProxySelectorMode mode, bool selected, std::optional<double> windowWidth);

}  // namespace kaliro::nodes
