/*
 * Describes what can be asked of the node list as plain value structs, joined in one variant so
 * that a single entry point can accept them all. Events that name a row carry the shared row
 * pointer, while edits carry whole nodes by value. The test events end up in the
 * NodeListController handlers, which mark rows, start the calls and batch the results.
 */
#pragma once

#include "app/base/preference_enums.h"
#include "app/nodes/node_list/node_list_state.h"

#include <QString>

#include <optional>
#include <variant>

namespace kaliro::nodes {

// Loading, sorting and marking the list.
struct LoadNodeListEvent {};
struct RefreshNodesEvent {};
struct ReloadNodeEvent { qint64 id; };
// With no sort, sortNodes keeps the given order and only moves the row in use to the front.
struct SortEvent { std::optional<NodeSort> sort; };
struct ColumnFlagsEvent {
    // Unset differs from false, so {.showSpeed = false} names one column and says nothing about
    // the other four.
    std::optional<bool> showProtocol{}, showOk{}, showLatency{}, showSpeed{}, showActive{};
};
struct MultiSelectEvent { bool on; };
struct CheckAllEvent {};
// A changed row is a new object, so this pointer may be older than the list's row; the id still
// identifies it.
struct ToggleCheckEvent { NodeRow row; };
// `dy`: the pointer's vertical distance from where the drag started on the row's check box.
struct DragCheckEvent { NodeRow row; double dy; };
struct AddCheckedToGroupEvent { QString groupName; };
struct SelectorModeChangedEvent { ProxySelectorMode mode; };

// Groups.
struct SelectGroupEvent { std::optional<store::NodeListGroup> group; };
struct AddNodeGroupEvent { QString name; };
struct DeleteNodeGroupEvent { store::OutboundHandlerGroup group; };
struct ToggleNodeGroupOnTopEvent { store::OutboundHandlerGroup group; };
struct ToggleSubscriptionOnTopEvent { store::Subscription subscription; };
struct DeleteSubscriptionEvent { store::Subscription subscription; };

// Edits and selection.
struct AddNodeEvent { store::OutboundHandler node; };
struct AddNodesEvent { QList<store::OutboundHandler> nodes; QString groupName; };
struct UpdateNodeEvent { store::OutboundHandler node; };
struct CopyNodeEvent { NodeRow row; };
struct DeleteNodesEvent { QList<qint64> ids; };
struct DeleteUnusableNodesEvent {};
struct SelectNodeEvent { NodeRow row; bool selected; };
struct EnforceSingleSelectionEvent {};

// Node tests; `rows`: none tests every shown row.
struct LatencyTestEvent { std::optional<NodeRows> rows; };
// All rows go to the core in one request, unlike the latency test, which queues a call per row. An
// empty list is not none: it names no row.
struct SpeedTestEvent { std::optional<NodeRows> rows; };
struct TestAreaEvent {};

using NodeListEvent =
    std::variant<LoadNodeListEvent, RefreshNodesEvent, ReloadNodeEvent, SortEvent, ColumnFlagsEvent, MultiSelectEvent,
                 CheckAllEvent, ToggleCheckEvent, DragCheckEvent, AddCheckedToGroupEvent, SelectorModeChangedEvent,
                 SelectGroupEvent, AddNodeGroupEvent, DeleteNodeGroupEvent, ToggleNodeGroupOnTopEvent,
                 ToggleSubscriptionOnTopEvent, DeleteSubscriptionEvent, AddNodeEvent, AddNodesEvent, UpdateNodeEvent,
                 CopyNodeEvent, DeleteNodesEvent, DeleteUnusableNodesEvent, SelectNodeEvent, EnforceSingleSelectionEvent,
                 LatencyTestEvent, SpeedTestEvent, TestAreaEvent>;

}  // namespace kaliro::nodes
