/*
 * Reads and writes nodes, their groups and their subscriptions as jobs on the store's database,
 * answering with futures or watches. The calling side first builds a query, a narrowed table
 * manager or a value set; the job then captures these by value and applies them to its Connection.
 * Writes of several steps share one transaction, and inside it the managers' Connection forms are
 * used, so that each step belongs to that transaction. An exception thrown in such a job rolls its
 * changes back.
 */
#include "app/store/dao/outbound_handler_dao.h"

#include "app/store/dao/node_values.h"
#include "app/store/dao/readable_nodes.h"
#include "app/store/init_database.h"

namespace kaliro::store {

namespace {

using GroupsManager = TableManager<OutboundHandlerGroupsFilterComposer>;
using SubscriptionsManager = TableManager<SubscriptionsFilterComposer>;

// Long id lists are split so that one statement never nears SQLite's limit of bound
// parameters, and so that the few statement texts this makes stay in the cache.
constexpr qsizetype kIdsPerStatement = 500;

// Passes the ids on in order, in pieces of at most kIdsPerStatement: 1,200 ids give 500, 500 and
// 200, since mid() stops at the end of the list. An empty list never calls the body.
template <typename F>
void forEachChunk(const QList<qint64>& ids, F&& body)
{
    for (qsizetype start = 0; start < ids.size(); start += kIdsPerStatement)
        body(ids.mid(start, kIdsPerStatement));
}

// Each field that is set narrows the query further, and the builder's result has to be assigned
// back to take effect. With no field set the query covers the whole table. A limit combined with
// fastestFirst keeps the rows with the highest speed.
Query<OutboundHandlersTable> buildNodeQuery(const NodeQuery& q)
{
    const OutboundHandlersTable nodes;
    Query<OutboundHandlersTable> query(nodes);
    if (q.subId)
        query = query.where(nodes.subId == q.subId);
    if (q.usableOnly)
        query = query.where(nodes.ok >= 0);
    if (q.ok)
        query = query.where(nodes.ok == *q.ok);
    if (q.selected)
        query = query.where(nodes.selected == *q.selected);
    if (q.countryCode)
        query = query.where(nodes.countryCode == *q.countryCode);
    if (q.fastestFirst)
        query = query.orderBy(nodes.speed.desc());
    if (q.limit)
        query = query.limit(*q.limit);
    return query;
}

Query<OutboundHandlersTable> nodesInGroupQuery(const QString& groupName)
{
    const OutboundHandlersTable nodes;
    // The alias keeps the relation's columns apart from the node's in the joined statement. As an
    // inner join, it leaves out nodes without a membership in the group.
    const OutboundHandlerGroupRelationsTable relations(QStringLiteral("membership"));
    return Query<OutboundHandlersTable>(nodes)
        .join(JoinKind::inner, relations, relations.handlerId.sameAs(nodes.id))
        .where(relations.groupName == groupName);
}

// Sets the name alone; the group's other columns stay absent, so an insert takes their defaults.
OutboundHandlerGroupsCompanion groupValues(const QString& name)
{
    OutboundHandlerGroupsCompanion values;
    values.name = name;
    return values;
}

OutboundHandlerGroupRelationsCompanion membership(const QString& groupName, qint64 nodeId)
{
    OutboundHandlerGroupRelationsCompanion values;
    values.groupName = groupName;
    values.handlerId = nodeId;
    return values;
}

// Creates the group when missing, then stores each node and its membership; the
// ids of the stored nodes. (A node's id is its rowid.)
QList<qint64> insertIntoGroup(Connection& c, AppDatabase& db, const QList<OutboundHandler>& nodes, const QString& groupName)
{
    // Lookup and insert both take the caller's Connection and so run inside its transaction. An
    // existing group is left as it is, including its place on top; an empty node list still
    // creates a missing group.
    const GroupsManager groups = GroupsManager(db).where([&](const auto& f) { return f.name == groupName; });
    if (!groups.getOneOrNone(c))
        groups.insert(c, groupValues(groupName));
    // One prepared statement for the rows and one for the memberships.
    Connection::Inserter rows(c, OutboundHandlersTable::def());
    Connection::Inserter memberships(c, OutboundHandlerGroupRelationsTable::def());
    QList<qint64> ids;
    ids.reserve(nodes.size());
    for (const OutboundHandler& node : nodes) {
        // The value set carries no id, so the node's own id is ignored and the database assigns a
        // new one. The membership needs that id and therefore comes second. The returned ids
        // follow the order of the nodes.
        const qint64 id = rows.insert(toCompanion(node));
        memberships.insert(membership(groupName, id));
        ids.push_back(id);
    }
    return ids;
}

// Copies only the fields that are set, so an update leaves the other columns alone. With none set
// the column map is empty, which updateFieldsOf answers with a plain lookup.
OutboundHandlersCompanion fieldValues(const NodeFields& fields)
{
    OutboundHandlersCompanion values;
    if (fields.countryCode)
        values.countryCode = *fields.countryCode;
    if (fields.speed)
        values.speed = *fields.speed;
    if (fields.ping)
        values.ping = *fields.ping;
    if (fields.pingTestTime)
        values.pingTestTime = *fields.pingTestTime;
    if (fields.speedTestTime)
        values.speedTestTime = *fields.speedTestTime;
    if (fields.ok)
        values.ok = *fields.ok;
    if (fields.selected)
        values.selected = *fields.selected;
    if (fields.serverIp)
        values.serverIp = *fields.serverIp;
    return values;
}

// The row after the change, or none when no node has the id.
std::optional<OutboundHandler> updateFieldsOf(Connection& c, const OutboundHandlersTableManager& node,
                                              const OutboundHandlersCompanion& values)
{
    // Nothing to write still answers with the stored row.
    if (columnMap(values).isEmpty())
        return node.getOneOrNone(c);
    // The manager is expected to be narrowed to one id, so the first row is the whole result.
    QList<OutboundHandler> rows = node.updateReturning(c, values);
    if (rows.isEmpty())
        return std::nullopt;
    return std::move(rows.front());
}

}  // namespace

QFuture<QList<OutboundHandler>> OutboundHandlerDao::queryNodes(const NodeQuery& query) const
{
    // The query is built before the job starts and moved into it, so the caller's NodeQuery need
    // not outlive this call.
    return m_database->run([query = buildNodeQuery(query)](Connection& c) { return readableNodes(c, query); });
}

QFuture<std::optional<OutboundHandler>> OutboundHandlerDao::nodeById(qint64 id) const
{
    return managers().outboundHandlers().byId(id).getOneOrNone();
}

QFuture<QList<OutboundHandler>> OutboundHandlerDao::nodesByIds(const QList<qint64>& ids) const
{
    // The answer is not aligned with the ids: an id without a node adds no row, and no order is
    // requested.
    return managers().outboundHandlers().where([&](const auto& f) { return f.id.in(ids); }).getAll();
}

QFuture<std::optional<OutboundHandler>> OutboundHandlerDao::updateNodeFields(qint64 id, const NodeFields& fields) const
{
    const auto node = managers().outboundHandlers().byId(id);
    // Writing and reading back happen in one transaction, so the returned row is the one this
    // change left behind.
    return m_database->transaction([node, values = fieldValues(fields)](Connection& c) { return updateFieldsOf(c, node, values); });
}

QFuture<QList<std::optional<OutboundHandler>>>
OutboundHandlerDao::updateNodesFields(const QList<std::pair<qint64, NodeFields>>& changes) const
{
    // Managers and value sets are prepared up front, leaving only the database work to the
    // transaction.
    QList<std::pair<OutboundHandlersTableManager, OutboundHandlersCompanion>> updates;
    updates.reserve(changes.size());
    for (const auto& [id, fields] : changes)
        updates.push_back({managers().outboundHandlers().byId(id), fieldValues(fields)});
    return m_database->transaction([updates = std::move(updates)](Connection& c) {
        QList<std::optional<OutboundHandler>> rows;
        rows.reserve(updates.size());
        // Gives one entry per change, in the same order, with none for an id that has no node.
        // When an id occurs twice, the second change applies on top of the first, and each entry
        // shows the row as it stood after its own step.
        for (const auto& [node, values] : updates)
            rows.push_back(updateFieldsOf(c, node, values));
        return rows;
    });
}

QFuture<void> OutboundHandlerDao::updateNodesTestResult(const QList<qint64>& ids, const NodeTestResult& result) const
{
    // One value set serves all the ids; a result field that is not set leaves its column as it was
    // in each of the nodes.
    OutboundHandlersCompanion values;
    if (result.speed)
        values.speed = *result.speed;
    if (result.ping)
        values.ping = *result.ping;
    if (result.ok)
        values.ok = *result.ok;
    const OutboundHandlersTableManager nodes = managers().outboundHandlers();
    return m_database->transaction([nodes, ids, values](Connection& c) {
        for (qint64 id : ids)
            nodes.byId(id).update(c, values);
    });
}

QFuture<void> OutboundHandlerDao::replaceNode(const OutboundHandler& node) const
{
    // The id only selects the row and is not among the written values. The test times are absent
    // from them too, so the stored ones survive the replacement.
    const qint64 id = node.id;
    return m_database->transaction(
        [nodes = managers().outboundHandlers().byId(id), values = toCompanion(node)](Connection& c) { nodes.update(c, values); });
}

QFuture<void> OutboundHandlerDao::updateNodes(const QList<std::pair<qint64, OutboundHandlersCompanion>>& changes) const
{
    const OutboundHandlersTableManager nodes = managers().outboundHandlers();
    return m_database->transaction([nodes, changes](Connection& c) {
        // Writes the value sets as given: nothing here derives the sni from a new configuration,
        // so a caller changing config supplies the matching sni itself.
        for (const auto& [id, values] : changes)
            nodes.byId(id).update(c, values);
    });
}

QFuture<void> OutboundHandlerDao::deleteNodes(const QList<qint64>& ids) const
{
    const OutboundHandlersTableManager nodes = managers().outboundHandlers();
    return m_database->transaction([nodes, ids](Connection& c) {
        // All chunks share the transaction, so a failure in a later one also undoes the earlier
        // ones. Deleting 10,000 nodes takes 20 statements of 500 ids.
        forEachChunk(ids, [&](const QList<qint64>& chunk) { nodes.where([&](const auto& f) { return f.id.in(chunk); }).remove(c); });
    });
}

QFuture<OutboundHandler> OutboundHandlerDao::insertNode(const OutboundHandler& node) const
{
    // The job captures the database pointer rather than this object, because a caller may use a
    // temporary dao that is gone before the job runs.
    AppDatabase* db = m_database;
    return m_database->transaction([db, node](Connection& c) {
        const QList<qint64> ids = insertIntoGroup(c, *db, {node}, QLatin1String(kDefaultNodeGroup));
        // Reads the stored row back, so the answer has the assigned id and the columns' defaults.
        // One node went in, so the id list has a first element.
        return OutboundHandlersTableManager(*db).byId(ids.front()).getOne(c);
    });
}

QFuture<void> OutboundHandlerDao::insertNodesIntoGroup(const QList<OutboundHandler>& nodes, const QString& groupName) const
{
    AppDatabase* db = m_database;
    // The nodes and the group name are copied into the job. Creating the group and filling it
    // share one transaction, so a failed insert does not leave a new, empty group behind.
    return m_database->transaction([db, nodes, groupName](Connection& c) { insertIntoGroup(c, *db, nodes, groupName); });
}

QFuture<void> OutboundHandlerDao::addNodesToGroup(const QString& groupName, const QList<qint64>& ids, ExistingMember existing) const
{
    // Only memberships are written here: unlike insertIntoGroup, this does not create a missing
    // group.
    QList<OutboundHandlerGroupRelationsCompanion> values;
    values.reserve(ids.size());
    for (qint64 id : ids)
        values.push_back(membership(groupName, id));
    // The mode decides what happens to a node that is already a member: skip passes over the
    // conflicting row, while any other choice is a plain insert that ignores no conflict.
    return OutboundHandlerGroupRelationsTableManager(*m_database)
        .insertAll(std::move(values), existing == ExistingMember::skip ? InsertMode::ignore : InsertMode::plain);
}

QFuture<QList<OutboundHandler>> OutboundHandlerDao::nodesInNodeGroup(const QString& groupName) const
{
    // The join returns node columns through the same readableNodes path as queryNodes, so both
    // lists treat stored rows alike.
    return m_database->run([query = nodesInGroupQuery(groupName)](Connection& c) { return readableNodes(c, query); });
}

QFuture<QList<OutboundHandler>> OutboundHandlerDao::nodesOfGroup(const NodeListGroup& group) const
{
    if (const auto* nodeGroup = std::get_if<OutboundHandlerGroup>(&group))
        return nodesInNodeGroup(nodeGroup->name);
    // A subscription's nodes are found by the subId in their own rows, not through the group
    // relations, so this goes through the general node query.
    if (const auto* subscription = std::get_if<SubscriptionGroup>(&group)) {
        NodeQuery query;
        query.subId = subscription->id;
        return queryNodes(query);
    }
    return QtFuture::makeReadyFuture(QList<OutboundHandler>());
}

QFuture<QList<OutboundHandlerGroup>> OutboundHandlerDao::nodeGroups() const { return GroupsManager(*m_database).getAll(); }

Watch<OutboundHandlerGroup> OutboundHandlerDao::watchNodeGroups() const { return GroupsManager(*m_database).watch(); }

QFuture<void> OutboundHandlerDao::insertNodeGroup(const QString& name) const
{
    // The conversion drops the insert's result but still finishes with it and passes on its
    // failure.
    return QFuture<void>(GroupsManager(*m_database).insert(groupValues(name)));
}

QFuture<OutboundHandlerGroup> OutboundHandlerDao::setNodeGroupPlaceOnTop(const QString& name, bool placeOnTop) const
{
    // Narrowed by name before the job starts; the job keeps its own copy of the name for the error
    // text.
    const GroupsManager group = GroupsManager(*m_database).where([&](const auto& f) { return f.name == name; });
    OutboundHandlerGroupsCompanion values;
    values.placeOnTop = placeOnTop;
    return m_database->transaction([group, name, values](Connection& c) {
        QList<OutboundHandlerGroup> rows = group.updateReturning(c, values);
        // No returned row means that no group has the name. Throwing hands this to the caller
        // through the future instead of reading the front of an empty list.
        if (rows.isEmpty())
            throw StoreError(QStringLiteral("%1 (no node group is named %2)").arg(QLatin1String(kNoElement), name));
        return rows.front();
    });
}

QFuture<void> OutboundHandlerDao::deleteNodeGroup(const QString& name) const
{
    // Removes the group's row and issues no delete for the nodes that were in it, unlike
    // deleteSubscription.
    return QFuture<void>(GroupsManager(*m_database).where([&](const auto& f) { return f.name == name; }).remove());
}

Watch<SubscriptionGroup> OutboundHandlerDao::watchSubscriptions() const
{
    const SubscriptionsManager subscriptions(*m_database);
    // The watch names the subscriptions table as its source, since the job reads nothing else. A
    // query that also read nodes would need their table listed too.
    return m_database->watch<SubscriptionGroup>({SubscriptionsTable::def().name}, [subscriptions](Connection& c) {
        QList<SubscriptionGroup> groups;
        // The rows are a temporary that lives as long as the loop, so each can be moved into its
        // group wrapper instead of being copied.
        for (Subscription& row : subscriptions.getAll(c))
            groups.push_back(SubscriptionGroup(std::move(row)));
        return groups;
    });
}

QFuture<Subscription> OutboundHandlerDao::insertSubscription(const SubscriptionsCompanion& values) const
{
    return m_database->transaction([values](Connection& c) {
        // The row comes back from the insert itself, with its assigned id and defaults, so no
        // second lookup is needed.
        std::optional<Subscription> row = c.insertReturning(values);
        if (!row)
            throw StoreError(QStringLiteral("The subscription was not stored"));
        return *row;
    });
}

QFuture<Subscription> OutboundHandlerDao::updateSubscription(qint64 id, const SubscriptionFields& fields) const
{
    // Fields that are not set stay absent and keep their stored values, so a rename leaves the
    // link untouched.
    SubscriptionsCompanion values;
    if (fields.name)
        values.name = *fields.name;
    if (fields.link)
        values.link = *fields.link;
    if (fields.placeOnTop)
        values.placeOnTop = *fields.placeOnTop;
    const SubscriptionsManager subscription = SubscriptionsManager(*m_database).byId(id);
    return m_database->transaction([subscription, values](Connection& c) {
        // With nothing to write the row is only looked up, and must exist all the same.
        if (columnMap(values).isEmpty())
            return subscription.getOne(c);
        // The id selects at most one row; an empty result means the subscription does not exist
        // and is reported as an error, as getOne does on the path without changes.
        QList<Subscription> rows = subscription.updateReturning(c, values);
        if (rows.isEmpty())
            throw StoreError(QStringLiteral("%1 (%2)").arg(QLatin1String(kNoElement), SubscriptionsTable::def().name));
        return rows.front();
    });
}

QFuture<void> OutboundHandlerDao::deleteSubscription(qint64 id) const
{
    const SubscriptionsManager subscription = SubscriptionsManager(*m_database).byId(id);
    // Selects the nodes by the subscription id they store, so it still finds them once the
    // subscription's row is gone. Nodes without a subscription never match.
    const OutboundHandlersTableManager nodes = managers().outboundHandlers().where([id](const auto& f) { return f.subId == id; });
    // Both removals share one transaction, so a failure of the second also restores the
    // subscription.
    return m_database->transaction([subscription, nodes](Connection& c) {
        subscription.remove(c);
        // With foreign keys on the cascade has removed them already.
        nodes.remove(c);
    });
}

QFuture<QList<Subscription>> OutboundHandlerDao::subscriptionsByName(const QString& name) const
{
    // Names are not assumed to be unique: every match is returned, and none gives an empty list.
    return SubscriptionsManager(*m_database).where([&](const auto& f) { return f.name == name; }).getAll();
}

QFuture<std::optional<Subscription>> OutboundHandlerDao::leastRecentlyUpdatedSubscription() const
{
    const SubscriptionsTable subscriptions;
    // Ascending order with a limit of one picks the oldest update: of the times 50, 20 and 90 it
    // returns the row with 20. Rows with equal times have no further order between them.
    const Query<SubscriptionsTable> query = Query<SubscriptionsTable>(subscriptions).orderBy(subscriptions.lastUpdate.asc()).limit(1);
    return m_database->read([query](Connection& c) -> std::optional<Subscription> {
        QList<Subscription> rows = c.select(query);
        // An empty table is a normal answer here, not an error.
        if (rows.isEmpty())
            return std::nullopt;
        return rows.front();
    });
}

// Binds a new dao to the application's shared database, so daos made by separate calls work on the
// same store.
OutboundHandlerDao outboundHandlerDao() { return OutboundHandlerDao(appDatabase()); }

}  // namespace kaliro::store
