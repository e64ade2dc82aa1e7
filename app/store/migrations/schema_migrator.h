#pragma once

#include "app/store/migrations/schema_shape.h"

struct sqlite3;

namespace kaliro::store::migrations {

// The schema operations a version step uses, on one connection and bound to the
// step's snapshot. Names are always double-quoted. Every failure throws StoreError.
class SchemaMigrator {
public:
    SchemaMigrator(sqlite3* db, const SchemaSnapshot& snapshot) : m_db(db), m_snapshot(snapshot) {}

    sqlite3* db() const { return m_db; }
    const SchemaSnapshot& snapshot() const { return m_snapshot; }
    // The snapshot's shape of a table.
    const TableShape& shape(const QString& tableName) const { return m_snapshot.table(tableName); }

    void createTable(const TableShape& table);
    void createAllTables();
    void addColumn(const TableShape& table, const QString& columnName);
    void dropColumn(const TableShape& table, const QString& columnName);
    void dropTable(const QString& tableName);
    // Gives an existing table the shape `table` where ALTER TABLE cannot: copies
    // the columns that the shape keeps into a new table and swaps it in, then
    // restores the table's own indexes, triggers and views. Needs foreign keys
    // off, as the upgrade runs.
    void rebuildTable(const TableShape& table);

private:
    sqlite3* m_db;
    const SchemaSnapshot& m_snapshot;
};

}  // namespace kaliro::store::migrations
