#pragma once

#include "app/store/app_database.h"

#include "zuel/selector.pb.h"

#include <QFuture>
#include <QList>
#include <QString>

namespace kaliro::nodes::selectors {

// The selectors' rows in the store: handler_selectors and its three relation tables,
// through the table managers. A tag is the user's text and only ever a bound value.
class SelectorStore {
public:
    explicit SelectorStore(store::AppDatabase& database) : m_database(&database) {}

    store::AppDatabase& database() const { return *m_database; }

    // Every selector in the order the store returns its rows, each with its filter
    // taken from the relation tables; read in one transaction on the store's worker.
    QFuture<QList<zuel::SelectorConfig>> readAll() const;
    // INSERT OR IGNORE of the row (tag, config): true when the row was written, false
    // when a row of that name exists already.
    QFuture<bool> insert(const zuel::SelectorConfig& config) const;
    // Writes `config` as the config of the row named by its tag; fails when no row has
    // that name, so that a change is never taken as stored when it was not.
    QFuture<void> writeConfig(const zuel::SelectorConfig& config) const;
    // On: the relation row (tag, value) is inserted (kept when it exists); off: the
    // rows with that tag and value are deleted. The config blob is not touched.
    QFuture<void> setNodeRelation(const QString& tag, qint64 handlerId, bool on) const;
    QFuture<void> setGroupRelation(const QString& tag, const QString& groupName, bool on) const;
    QFuture<void> setSubscriptionRelation(const QString& tag, qint64 subscriptionId, bool on) const;
    // Deletes the row of the tag; its relation rows go with it (cascading keys).
    QFuture<void> remove(const QString& tag) const;

private:
    store::AppDatabase* m_database;
};

}  // namespace kaliro::nodes::selectors
