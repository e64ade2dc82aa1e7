#pragma once

#include "app/store/dao/database_managers.h"
#include "app/store/dao/node_list_group.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace kaliro::store {

// The conditions of OutboundHandlerDao::queryNodes; every given one must hold.
struct NodeQuery {
    std::optional<QString> countryCode;  // "" selects the nodes without a country yet
    std::optional<qint64> ok;
    std::optional<bool> selected;
    std::optional<qint64> subId;
    bool usableOnly = false;    // ok >= 0: usable or not tested yet
    bool fastestFirst = false;  // speed, highest first
    std::optional<qint64> limit;
};

// The columns that OutboundHandlerDao::updateNodeFields may set; absent ones stay.
struct NodeFields {
    std::optional<QString> countryCode{};
    std::optional<double> speed{};
    std::optional<qint64> ping{};
    std::optional<qint64> pingTestTime{};   // seconds
    std::optional<qint64> speedTestTime{};  // seconds
    std::optional<qint64> ok{};
    std::optional<bool> selected{};
    std::optional<QString> serverIp{};
};

struct NodeTestResult {
    std::optional<double> speed{};
    std::optional<qint64> ping{};
    std::optional<qint64> ok{};
};

struct SubscriptionFields {
    std::optional<QString> name{};
    std::optional<QString> link{};
    std::optional<bool> placeOnTop{};
};

// The name of the node group that a new single node joins (a default row).
inline constexpr const char* kDefaultNodeGroup = "default";

// Access to nodes (outbound_handlers), node groups with their members, and
// subscriptions: everything the node list, the subscription panel and updater, the
// selector pages, the configuration build and the connection log do with these
// tables. Holds only the database; every operation runs on its worker and fails
// with the store's error, which it neither catches nor logs. The operations that
// take several statements run them in one transaction: all or nothing.
class OutboundHandlerDao {
public:
    explicit OutboundHandlerDao(AppDatabase& database) : m_database(&database) {}

    AppDatabase& database() const { return *m_database; }

    // Nodes.
    QFuture<QList<OutboundHandler>> queryNodes(const NodeQuery& query = {}) const;
    QFuture<std::optional<OutboundHandler>> nodeById(qint64 id) const;
    // The nodes with these ids that exist, in the store's order.
    QFuture<QList<OutboundHandler>> nodesByIds(const QList<qint64>& ids) const;
    // The changed row, or none when no node has the id.
    QFuture<std::optional<OutboundHandler>> updateNodeFields(qint64 id, const NodeFields& fields) const;
    // The same for many nodes in one transaction: the changed rows in list order.
    QFuture<QList<std::optional<OutboundHandler>>> updateNodesFields(const QList<std::pair<qint64, NodeFields>>& changes) const;
    QFuture<void> updateNodesTestResult(const QList<qint64>& ids, const NodeTestResult& result) const;
    // Writes toCompanion(node) over the stored row with the node's id.
    QFuture<void> replaceNode(const OutboundHandler& node) const;
    // Each value set over the row with its id, in list order.
    QFuture<void> updateNodes(const QList<std::pair<qint64, OutboundHandlersCompanion>>& changes) const;
    // Their group and selector relations go by the foreign keys' cascades.
    QFuture<void> deleteNodes(const QList<qint64>& ids) const;
    // Stores the node in the group "default" (created when missing); the row as stored.
    QFuture<OutboundHandler> insertNode(const OutboundHandler& node) const;
    // Stores the nodes in the named group, creating the group when missing.
    QFuture<void> insertNodesIntoGroup(const QList<OutboundHandler>& nodes, const QString& groupName) const;
    // What addNodesToGroup does with a node that is in the group already.
    enum class ExistingMember { fail, skip };
    // With `fail`, fails storing none when one of the nodes is in the group already;
    // with `skip`, adds the others.
    QFuture<void> addNodesToGroup(const QString& groupName, const QList<qint64>& ids,
                                  ExistingMember existing = ExistingMember::fail) const;
    QFuture<QList<OutboundHandler>> nodesInNodeGroup(const QString& groupName) const;
    // A node group's members, a subscription's nodes, or nothing for every other group.
    QFuture<QList<OutboundHandler>> nodesOfGroup(const NodeListGroup& group) const;

    // Node groups.
    QFuture<QList<OutboundHandlerGroup>> nodeGroups() const;
    Watch<OutboundHandlerGroup> watchNodeGroups() const;
    // Fails with the primary-key constraint error when the name exists.
    QFuture<void> insertNodeGroup(const QString& name) const;
    // The changed row; fails when no group has the name.
    QFuture<OutboundHandlerGroup> setNodeGroupPlaceOnTop(const QString& name, bool placeOnTop) const;
    // Its memberships and selector relations go by cascade; its nodes stay.
    QFuture<void> deleteNodeGroup(const QString& name) const;

    // Subscriptions.
    Watch<SubscriptionGroup> watchSubscriptions() const;
    // The row as stored; a second row with the same link fails with 2067.
    QFuture<Subscription> insertSubscription(const SubscriptionsCompanion& values) const;
    // The changed row; fails when no subscription has the id.
    QFuture<Subscription> updateSubscription(qint64 id, const SubscriptionFields& fields) const;
    // Deletes the subscription and its nodes in one transaction, so that no node is
    // left behind even when foreign keys are off for the connection.
    QFuture<void> deleteSubscription(qint64 id) const;
    QFuture<QList<Subscription>> subscriptionsByName(const QString& name) const;
    // The subscription updated longest ago, or none when there is none.
    QFuture<std::optional<Subscription>> leastRecentlyUpdatedSubscription() const;

private:
    DatabaseManagers managers() const { return DatabaseManagers(*m_database); }

    AppDatabase* m_database;
};

// The application's node access, over the application's database.
OutboundHandlerDao outboundHandlerDao();

}  // namespace kaliro::store
