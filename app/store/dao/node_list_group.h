#pragma once

#include "app/store/row_values.h"
#include "app/store/rows.h"

#include <variant>

namespace kaliro::store {

// A subscription in the role of a node-list group: the node list tells a
// subscription tab from a node-group tab by this type.
struct SubscriptionGroup : Subscription {
    SubscriptionGroup() = default;
    explicit SubscriptionGroup(Subscription row) : Subscription(std::move(row)) {}
    const Subscription& subscription() const { return *this; }
};

inline bool operator==(const SubscriptionGroup& a, const SubscriptionGroup& b) { return a.subscription() == b.subscription(); }

// The constant group of every node.
struct AllNodesGroup {
    bool operator==(const AllNodesGroup&) const = default;
};

// What the node list shows at a time: every node, a node group or a subscription's nodes.
using NodeListGroup = std::variant<AllNodesGroup, OutboundHandlerGroup, SubscriptionGroup>;

}  // namespace kaliro::store
