#pragma once

#include "app/base/preference_enums.h"
#include "app/base/preference_store.h"
#include "app/store/dao/node_list_group.h"
#include "app/store/rows.h"

#include <QList>
#include <QSet>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace kaliro::nodes {

// A row of the list: shared and never changed, so copying a state or a list copies
// pointers, not node configurations. A changed row is a new row.
using NodeRow = std::shared_ptr<const store::OutboundHandler>;
using NodeRows = QList<NodeRow>;

inline NodeRow makeRow(store::OutboundHandler node) { return std::make_shared<const store::OutboundHandler>(std::move(node)); }
// `value`, shared, and freed on a pooled thread once its last holder lets go (on the
// holder's own thread when the pool is gone, at exit): whoever drops the last row of
// a list read from the store does not pay for freeing every node of it.
template <typename T>
std::shared_ptr<const T> sharedFreedOnPool(T value)
{
    return std::shared_ptr<const T>(new T(std::move(value)), [](const T* freed) {
        if (QThreadPool* pool = QThreadPool::globalInstance())
            pool->start([freed] { delete freed; });
        else
            delete freed;
    });
}
// Rows into one shared copy of `nodes`, freed as sharedFreedOnPool frees.
NodeRows rowsOf(const QList<store::OutboundHandler>& nodes);
// The index of the row with the id, -1 when there is none.
qsizetype indexOfNode(const NodeRows& rows, qint64 id);

// The optional columns wanted on narrow windows.
struct NodeColumnFlags {
    bool showProtocol = false;
    bool showOk = true;
    bool showLatency = false;
    bool showSpeed = true;
    bool showActive = true;
    bool operator==(const NodeColumnFlags&) const = default;

    static NodeColumnFlags fromPreferences(const PreferenceStore& prefs);
};

// A sort of the list: the column and its direction, 1 ascending, -1 descending.
using NodeSort = NodeListSort;

// Replacements for a copy of NodeListState. For selectedGroup and sort the outer
// optional tells "replace" from "keep", so that "set to none" can be said.
struct NodeListStateChanges {
    std::optional<std::optional<store::NodeListGroup>> selectedGroup{};
    std::optional<QList<store::NodeListGroup>> groups{};
    std::optional<NodeRows> nodes{};
    std::optional<qint64> inUseNodeId{};
    std::optional<bool> areaTesting{};
    std::optional<std::optional<NodeSort>> sort{};
    std::optional<bool> multiSelect{};
    std::optional<NodeColumnFlags> columnFlags{};
};

// What the node list shows; every change is a new value.
struct NodeListState {
    std::optional<store::NodeListGroup> selectedGroup{};  // none: all nodes
    QList<store::NodeListGroup> groups{};
    NodeRows nodes{};
    qint64 inUseNodeId = 0;
    bool areaTesting = false;
    std::optional<NodeSort> sort{};
    bool multiSelect = false;
    NodeColumnFlags columnFlags{};
    // Nodes whose last latency test ended in an error. They are stored as untested
    // (`ok` 0); only this tells the two apart until the next test or restart.
    QSet<qint64> latencyFailedIds{};

    NodeListState copyWith(const NodeListStateChanges& changes) const;
    // Rows compare by content, not by pointer.
    bool operator==(const NodeListState& other) const;
};

// The name of a group as the list remembers it ("all" for the all-nodes group).
QString groupName(const store::NodeListGroup& group);
// Whether a node group or a subscription is pinned above the others.
bool placedOnTop(const store::NodeListGroup& group);

}  // namespace kaliro::nodes
