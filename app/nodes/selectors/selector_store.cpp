/*
 * Maps selector configs to database rows through the table managers; each call hands a job to the
 * database and returns its future. The config blob and the relation rows are written by separate
 * calls, and readAll brings them together again by selector name. Rows are found by name, so the
 * tag inside a config decides which row a write touches. Each job carries copies of its values and
 * a plain pointer to the database, which must therefore outlive the job.
 */
#include "app/nodes/selectors/selector_store.h"

#include "app/base/error.h"
#include "app/core_control/config/outbound_sections.h"
#include "app/store/dao/database_managers.h"

#include <QHash>

namespace kaliro::nodes::selectors {
namespace {

using store::Connection;
using store::managers;

// On: inserts the relation row (kept when it exists); off: deletes the rows that
// `matching` selects. One transaction on the store's worker.
template <typename Manager, typename Companion, typename Matching>
QFuture<void> writeRelation(store::AppDatabase* database, Manager (store::DatabaseManagers::*relations)() const,
                            Companion row, Matching matching, bool on)
{
    // The pointer to a DatabaseManagers accessor lets the three relation tables share this code.
    // Repeating a call is harmless: a second insert is ignored and a second delete matches no row.
    return database->transaction([database, relations, row, matching, on](Connection& c) {
        const Manager manager = (managers(*database).*relations)();
        if (on)
            manager.insertOrIgnore(c, row);
        else
            manager.where(matching).remove(c);
    });
}

}  // namespace

QFuture<QList<zuel::SelectorConfig>> SelectorStore::readAll() const
{
    return m_database->read([database = m_database](Connection& c) {
        const store::DatabaseManagers m = managers(*database);
        // The relations are gathered by selector name first, so each selector below needs a hash
        // lookup and no further queries. Handler relations (A, 4), (B, 4), (A, 9) give A the ids
        // [4, 9] and B the id [4].
        QHash<QString, core_control::SelectorRow> relations;
        for (const store::SelectorHandlerRelation& r : m.selectorHandlerRelations().getAll(c))
            relations[r.selectorName].handlerIds.push_back(static_cast<quint32>(r.handlerId));
        for (const store::SelectorHandlerGroupRelation& r : m.selectorHandlerGroupRelations().getAll(c))
            relations[r.selectorName].groupNames << r.groupName;
        for (const store::SelectorSubscriptionRelation& r : m.selectorSubscriptionRelations().getAll(c))
            relations[r.selectorName].subscriptionIds.push_back(static_cast<quint32>(r.subscriptionId));
        QList<zuel::SelectorConfig> selectors;
        for (store::HandlerSelector& row : m.handlerSelectors().getAll(c)) {
            // A selector without relations gets an empty row from value(), and so empty lists.
            // Relations whose name matches no selector are never looked up and drop out of the
            // result.
            core_control::SelectorRow selector = relations.value(row.name);
            selector.name = row.name;
            selector.config = std::move(row.config);
            selectors.push_back(core_control::selectorConfigFromRow(selector));
        }
        return selectors;
    });
}

QFuture<bool> SelectorStore::insert(const zuel::SelectorConfig& config) const
{
    // Only the name and the blob are written; ids or group tags in the config's filter get no
    // relation rows here.
    store::HandlerSelectorsCompanion row;
    row.name = QString::fromStdString(config.tag());
    row.config = config;
    return m_database->transaction([database = m_database, row](Connection& c) {
        return managers(*database).handlerSelectors().insertOrIgnore(c, row).has_value();
    });
}

QFuture<void> SelectorStore::writeConfig(const zuel::SelectorConfig& config) const
{
    const QString tag = QString::fromStdString(config.tag());
    store::HandlerSelectorsCompanion values;
    values.config = config;
    return m_database->transaction([database = m_database, tag, values](Connection& c) {
        const auto row = managers(*database).handlerSelectors().where([&](const auto& f) { return f.name == tag; });
        // No updated row means that no selector of that name is stored. The throw makes the future
        // fail, so SelectorEditing logs it and keeps its shown config.
        if (row.update(c, values) == 0)
            throw Error(QStringLiteral("no selector of that name is stored"));
    });
}

QFuture<void> SelectorStore::setNodeRelation(const QString& tag, qint64 handlerId, bool on) const
{
    store::SelectorHandlerRelationsCompanion row;
    row.selectorName = tag;
    row.handlerId = handlerId;
    // The condition needs both columns: with the tag alone, turning one node off would delete the
    // selector's other nodes too. It captures by value because it travels into the job, unlike the
    // [&] conditions, which are built inside theirs.
    return writeRelation(m_database, &store::DatabaseManagers::selectorHandlerRelations, row,
                         [tag, handlerId](const auto& f) { return f.selectorName == tag && f.handlerId == handlerId; }, on);
}

QFuture<void> SelectorStore::setGroupRelation(const QString& tag, const QString& groupName, bool on) const
{
    store::SelectorHandlerGroupRelationsCompanion row;
    row.selectorName = tag;
    row.groupName = groupName;
    return writeRelation(m_database, &store::DatabaseManagers::selectorHandlerGroupRelations, row,
                         [tag, groupName](const auto& f) { return f.selectorName == tag && f.groupName == groupName; }, on);
}

QFuture<void> SelectorStore::setSubscriptionRelation(const QString& tag, qint64 subscriptionId, bool on) const
{
    store::SelectorSubscriptionRelationsCompanion row;
    row.selectorName = tag;
    row.subscriptionId = subscriptionId;
    return writeRelation(m_database, &store::DatabaseManagers::selectorSubscriptionRelations, row,
                         [tag, subscriptionId](const auto& f) { return f.selectorName == tag && f.subscriptionId == subscriptionId; },
                         on);
}

QFuture<void> SelectorStore::remove(const QString& tag) const
{
    return m_database->transaction([database = m_database, tag](Connection& c) {
        managers(*database).handlerSelectors().where([&](const auto& f) { return f.name == tag; }).remove(c);
    });
}

}  // namespace kaliro::nodes::selectors
