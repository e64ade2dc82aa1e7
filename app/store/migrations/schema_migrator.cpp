#include "app/store/migrations/schema_migrator.h"

#include "app/store/migrations/sql_statement.h"

#include <sqlite3.h>

namespace kaliro::store::migrations {
namespace {

QString quotedList(const QStringList& names)
{
    QStringList quotedNames;
    for (const QString& name : names)
        quotedNames << quotedIdentifier(name);
    return quotedNames.join(QStringLiteral(", "));
}

// Switches legacy ALTER TABLE mode on for its lifetime, when it was off.
class LegacyAlterTable {
public:
    explicit LegacyAlterTable(sqlite3* db) : m_db(db)
    {
        SqlStatement read(m_db, QStringLiteral("PRAGMA legacy_alter_table;"));
        m_wasOn = read.step() && read.integer(0) != 0;
        if (!m_wasOn)
            execute(m_db, QStringLiteral("pragma legacy_alter_table = 1;"));
    }
    ~LegacyAlterTable()
    {
        // A connection flag, never failing on its own; nothing to report here.
        if (!m_wasOn)
            sqlite3_exec(m_db, "pragma legacy_alter_table = 0;", nullptr, nullptr, nullptr);
    }
    LegacyAlterTable(const LegacyAlterTable&) = delete;
    LegacyAlterTable& operator=(const LegacyAlterTable&) = delete;

private:
    sqlite3* m_db;
    bool m_wasOn = false;
};
}  // namespace

void SchemaMigrator::createTable(const TableShape& table) { execute(m_db, table.createStatement()); }

void SchemaMigrator::createAllTables()
{
    for (const TableShape& table : m_snapshot.tables())
        createTable(table);
}

void SchemaMigrator::addColumn(const TableShape& table, const QString& columnName)
{
    execute(m_db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;").arg(quotedIdentifier(table.name), table.column(columnName).definition()));
}

void SchemaMigrator::dropColumn(const TableShape& table, const QString& columnName)
{
    execute(m_db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(quotedIdentifier(table.name), quotedIdentifier(columnName)));
}

void SchemaMigrator::dropTable(const QString& tableName)
{
    execute(m_db, QStringLiteral("DROP TABLE IF EXISTS %1;").arg(quotedIdentifier(tableName)));
}

void SchemaMigrator::rebuildTable(const TableShape& table)
{
    // Only what can be replayed: the table's own CREATE goes with the old table,
    // and SQLite's automatic indexes (UNIQUE, PRIMARY KEY) have no SQL and come
    // back with the new table by themselves.
    QStringList dependents;
    {
        SqlStatement collect(m_db, QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ? "
                                                  "AND type IN ('index', 'trigger', 'view') AND sql IS NOT NULL;"));
        collect.bind(1, table.name);
        while (collect.step())
            dependents << collect.text(2);
    }

    const QString temporaryName = QStringLiteral("tmp_for_copy_") + table.name;
    TableShape temporary = table;
    temporary.name = temporaryName;
    createTable(temporary);

    const QString columns = quotedList(table.columnNames());
    execute(m_db, QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3;").arg(quotedIdentifier(temporaryName), columns, quotedIdentifier(table.name)));
    dropTable(table.name);

    // Legacy mode renames the table alone, without rewriting references to the
    // old name elsewhere in the schema, which now point at the new table anyway.
    {
        const LegacyAlterTable legacy(m_db);
        execute(m_db, QStringLiteral("ALTER TABLE %1 RENAME TO %2;").arg(quotedIdentifier(temporaryName), quotedIdentifier(table.name)));
    }

    for (const QString& sql : dependents)
        execute(m_db, sql);
}

}  // namespace kaliro::store::migrations
