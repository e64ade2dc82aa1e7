#include "app/nodes/node_list/node_list_state.h"

#include "app/store/row_values.h"

#include <algorithm>

namespace kaliro::nodes {

NodeColumnFlags NodeColumnFlags::fromPreferences(const PreferenceStore& prefs)
{
    return {prefs.smScreenShowProtocol(), prefs.smScreenShowOk(), prefs.smScreenShowLatency(), prefs.smScreenShowSpeed(),
            prefs.smScreenShowActive()};
}

NodeListState NodeListState::copyWith(const NodeListStateChanges& c) const
{
    NodeListState s = *this;
    if (c.selectedGroup)
        s.selectedGroup = *c.selectedGroup;
    if (c.groups)
        s.groups = *c.groups;
    if (c.nodes)
        s.nodes = *c.nodes;
    if (c.inUseNodeId)
        s.inUseNodeId = *c.inUseNodeId;
    if (c.areaTesting)
        s.areaTesting = *c.areaTesting;
    if (c.sort)
        s.sort = *c.sort;
    if (c.multiSelect)
        s.multiSelect = *c.multiSelect;
    if (c.columnFlags)
        s.columnFlags = *c.columnFlags;
    return s;
}

bool NodeListState::operator==(const NodeListState& o) const
{
    const auto sameRows = [](const NodeRows& a, const NodeRows& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const NodeRow& x, const NodeRow& y) {
            return x == y || (x && y && *x == *y && x->marked == y->marked && x->speedTesting == y->speedTesting &&
                              x->latencyTesting == y->latencyTesting);
        });
    };
    return selectedGroup == o.selectedGroup && groups == o.groups && sameRows(nodes, o.nodes) && inUseNodeId == o.inUseNodeId &&
           areaTesting == o.areaTesting && sort == o.sort && multiSelect == o.multiSelect && columnFlags == o.columnFlags &&
           latencyFailedIds == o.latencyFailedIds;
}

NodeRows rowsOf(const QList<store::OutboundHandler>& nodes)
{
    // Every row points into one shared, never changed copy of the list, which lives
    // as long as any of its rows: a read of 10,000 nodes copies no configuration.
    // Freeing the list's nodes at once, when an area update had replaced its last row
    // or ended the last test holding one, took the UI thread for tens of milliseconds.
    const std::shared_ptr<const QList<store::OutboundHandler>> list = sharedFreedOnPool(nodes);
    NodeRows rows;
    rows.reserve(list->size());
    for (const store::OutboundHandler& node : *list)
        rows.push_back(NodeRow(list, &node));
    return rows;
}

qsizetype indexOfNode(const NodeRows& rows, qint64 id)
{
    const auto it = std::find_if(rows.begin(), rows.end(), [id](const NodeRow& r) { return r->id == id; });
    return it == rows.end() ? -1 : it - rows.begin();
}

QString groupName(const store::NodeListGroup& group)
{
    if (const auto* nodeGroup = std::get_if<store::OutboundHandlerGroup>(&group))
        return nodeGroup->name;
    if (const auto* subscription = std::get_if<store::SubscriptionGroup>(&group))
        return subscription->name;
    return QStringLiteral("all");
}

bool placedOnTop(const store::NodeListGroup& group)
{
    if (const auto* nodeGroup = std::get_if<store::OutboundHandlerGroup>(&group))
        return nodeGroup->placeOnTop;
    if (const auto* subscription = std::get_if<store::SubscriptionGroup>(&group))
        return subscription->placeOnTop;
    return false;
}

}  // namespace kaliro::nodes
