#include "app/nodes/node_list/node_sort.h"

#include "app/core_control/config/outbound_sections.h"
#include "app/nodes/node_list/node_labels.h"
#include "app/store/dao/node_values.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

namespace kaliro::nodes {
namespace {

// Untested or failed latencies count as very slow.
qint64 pingKey(const store::OutboundHandler& n) { return n.ping <= 0 ? 1000000 : n.ping; }

// Each row's key is worked out once rather than at every comparison (a name is a new
// QString each time); the comparisons, and so the order, are those of sorting the rows.
template <typename Key>
void sortBy(NodeRows& nodes, int direction, bool stable, Key key)
{
    using KeyValue = std::decay_t<std::invoke_result_t<Key&, const store::OutboundHandler&>>;
    std::vector<std::pair<KeyValue, NodeRow>> keyed;
    keyed.reserve(std::size_t(nodes.size()));
    for (NodeRow& row : nodes) {
        KeyValue value = key(*row);
        keyed.emplace_back(std::move(value), std::move(row));
    }
    const auto less = [direction](const auto& a, const auto& b) {
        return direction > 0 ? a.first < b.first : b.first < a.first;
    };
    if (stable)
        std::stable_sort(keyed.begin(), keyed.end(), less);
    else
        std::sort(keyed.begin(), keyed.end(), less);
    for (std::size_t i = 0; i < keyed.size(); ++i)
        nodes[qsizetype(i)] = std::move(keyed[i].second);
}

}  // namespace

NodeRows sortNodes(NodeRows nodes, const std::optional<NodeSort>& sort, qint64 inUseNodeId)
{
    if (!sort)
        return moveInUseToFront(nodes, inUseNodeId, 0);
    const int d = static_cast<int>(sort->order);
    // A first sort by name or protocol reads every row's configuration, which a row
    // read from the store keeps as its bytes: each is parsed here to be let go again.
    store::ScratchArena scratch;
    switch (sort->column) {
    case Col::countryIcon:
        sortBy(nodes, d, false, [](const store::OutboundHandler& n) { return n.countryCode; });
        break;
    case Col::remark:
    case Col::remarkProtocol:
        sortBy(nodes, d, false,
               [&scratch](const store::OutboundHandler& n) { return store::nodeDisplayName(n.config.peek(scratch)); });
        break;
    case Col::protocol:
        sortBy(nodes, d, false, [&scratch](const store::OutboundHandler& n) { return protocolLabel(n, scratch); });
        break;
    case Col::usable:
        sortBy(nodes, d, true, [](const store::OutboundHandler& n) { return std::min<qint64>(n.ok, 1); });
        break;
    case Col::speed:
        sortBy(nodes, d, false, [](const store::OutboundHandler& n) { return n.speed; });
        break;
    case Col::ping:
        sortBy(nodes, d, false, pingKey);
        break;
    case Col::active:
        sortBy(nodes, d, true, [](const store::OutboundHandler& n) { return n.selected ? 1 : -1; });
        break;
    case Col::select:
    case Col::address:
    case Col::sni:
        break;
    }
    return nodes;
}

qint64 nodeIdInUse(const std::string& tag)
{
    return core_control::nodeIdOfTag(tag.substr(0, tag.find('-'))).value_or(0);
}

NodeRows moveInUseToFront(const NodeRows& nodes, qint64 id4, qint64 id6)
{
    if (id4 == 0 && id6 == 0)
        return nodes;
    NodeRows front;
    NodeRows rest;
    for (const NodeRow& row : nodes)
        (((id4 != 0 && row->id == id4) || (id6 != 0 && row->id == id6)) ? front : rest).push_back(row);
    return front + rest;
}

}  // namespace kaliro::nodes
