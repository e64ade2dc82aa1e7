/*
 * Chooses the node table's columns for a window width and settings, then turns that list into cell
 * positions. cellSpans asks columnWidth about each column: one with a fixed width takes it, one
 * without shares the remaining room by flexWeight. Nothing is stored between calls, so callers
 * passing the same arguments get the same cells.
 */
#include "app/nodes/views/column_layout.h"

#include "app/base/layout_model.h"

#include <algorithm>

namespace kaliro::nodes {

QList<Col> visibleColumns(std::optional<double> windowWidth, bool multiSelect, const NodeColumnFlags& flags,
                          const core_control::ProxyState& proxy)
{
    // An unmeasured width counts as 0, which fails the width tests below.
    const double w = windowWidth.value_or(0);
    QList<Col> columns;
    if (multiSelect)
        columns << Col::select;
    columns << Col::countryIcon;
    // A width of exactly 900 still leaves the address out. Below 680 the protocol has no column of
    // its own, so it shares the remark column if showProtocol is set.
    if (w > 900)
        columns << Col::remark << Col::address;
    else if (w >= 680 || !flags.showProtocol)
        columns << Col::remark;
    else
        columns << Col::remarkProtocol;
    if (w >= 680)
        columns << Col::protocol;
    if (w >= 1200)
        columns << Col::sni;
    if (w >= kNarrowWindowWidth || flags.showOk)
        columns << Col::usable;
    if (flags.showSpeed)
        columns << Col::speed;
    if (w >= kNarrowWindowWidth || flags.showLatency)
        columns << Col::ping;
    if (flags.showActive && proxy.usesProxySelector.value_or(false) && proxy.proxySelectorMode == ProxySelectorMode::manual)
        columns << Col::active;
    return columns;
}

std::optional<int> columnWidth(Col column, std::optional<double> windowWidth, bool chinese)
{
    // At exactly kNarrowWindowWidth this is false, although visibleColumns already shows usable
    // and ping there.
    const bool wide = windowWidth && *windowWidth > kNarrowWindowWidth;
    const auto pick = [&](int wideEnglish, int wideChinese, int narrow) {
        if (!wide)
            return narrow;
        return chinese ? wideChinese : wideEnglish;
    };
    switch (column) {
    case Col::select: return 40;
    case Col::countryIcon: return 45;
    case Col::protocol: return 152;
    case Col::usable: return pick(60, 47, 36);
    case Col::speed: return pick(58, 47, 47);
    case Col::ping: return pick(69, 47, 47);
    case Col::active: return pick(64, 64, 47);
    case Col::remark:
    case Col::remarkProtocol:
    case Col::address:
    case Col::sni:
        return std::nullopt;
    }
    return std::nullopt;
}

int flexWeight(Col column)
{
    return column == Col::sni ? 2 : 3;
}

QList<CellSpan> cellSpans(const QList<Col>& columns, int rowWidth, std::optional<double> windowWidth, bool chinese)
{
    int fixed = 0;
    int weights = 0;
    for (const Col c : columns) {
        if (const auto width = columnWidth(c, windowWidth, chinese))
            fixed += *width;
        else
            weights += flexWeight(c);
    }
    // Fixed columns wider than the room between the gaps leave 0 here, not a negative share; the
    // cells then run on past that room.
    const int free = std::max(0, rowWidth - 2 * kTableSideGap - fixed);
    QList<CellSpan> spans;
    spans.reserve(columns.size());
    int x = kTableSideGap;
    int weightsBefore = 0;
    for (const Col c : columns) {
        int width = 0;
        if (const auto fixedWidth = columnWidth(c, windowWidth, chinese)) {
            width = *fixedWidth;
        } else {
            // Shares by running totals, so that the flexible cells fill the width exactly.
            const int start = weights ? free * weightsBefore / weights : 0;
            // With 100 free and weights 3, 3 and 2 the running ends are 37, 75 and 100, so the
            // widths are 37, 38 and 25. Rounding each share down by itself would give 37, 37 and
            // 25 and lose a pixel.
            weightsBefore += flexWeight(c);
            width = (weights ? free * weightsBefore / weights : 0) - start;
        }
        spans.append({x, width});
        x += width;
    }
    return spans;
}

bool isInUse(qint64 nodeId, qint64 inUseNodeId, const core_control::ProxyState& proxy)
{
    // Id 0 stands for no node in use. In manual mode the answer is false even for the matching id.
    return inUseNodeId != 0 && nodeId == inUseNodeId && proxy.status == core_control::ZuelStatus::connected &&
           proxy.proxySelectorMode == ProxySelectorMode::automatic;
}

bool showRowMarker(bool inUse, bool showActive, ProxySelectorMode mode, bool selected, std::optional<double> windowWidth)
{
    if (inUse)
        return true;
    const bool narrow = !windowWidth || *windowWidth < kNarrowWindowWidth;
    return !showActive && mode == ProxySelectorMode::manual && selected && narrow;
}

}  // namespace kaliro::nodes
