#pragma once

#include "app/store/dao/database_managers.h"

namespace kaliro::store {

// Read access to the three tables of small sets that can name rule files: the geo
// data manager reads them one after another to collect and fetch those files.
class SetDao {
public:
    explicit SetDao(AppDatabase& database) : m_database(&database) {}

    QFuture<QList<AtomicDomainSet>> atomicDomainSets() const { return DatabaseManagers(*m_database).atomicDomainSets().getAll(); }
    QFuture<QList<AppSet>> appSets() const { return DatabaseManagers(*m_database).appSets().getAll(); }
    QFuture<QList<AtomicIpSet>> atomicIpSets() const { return DatabaseManagers(*m_database).atomicIpSets().getAll(); }

private:
    AppDatabase* m_database;
};

}  // namespace kaliro::store
