#pragma once

#include "app/store/sql_value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kaliro::store {

// A column's default as the table description gives it.
struct ColumnDefault {
    QString sqlLiteral;  // written after DEFAULT; empty: none
    bool hasAppValue = false;
    SqlValue appValue;  // written by the application when an insert leaves the column out
};
inline ColumnDefault noDefault() { return {}; }
inline ColumnDefault sqlDefault(const char* literal) { return {QString::fromLatin1(literal), false, nullptr}; }
inline ColumnDefault appDefault(bool value) { return {{}, true, SqlValue(qint64(value ? 1 : 0))}; }
inline ColumnDefault appDefault(const QString& value) { return {{}, true, SqlValue(value)}; }

// What a foreign key does when its parent row is deleted or its parent key changes.
enum class ReferenceAction { noAction, cascade };

// One foreign key of the description (KALIRO_REFERENCES), in SQL names.
struct ReferenceDef {
    QString childTable;
    QString column;
    QString parentTable;
    QString parentKey;
    ReferenceAction onDelete = ReferenceAction::noAction;
    ReferenceAction onUpdate = ReferenceAction::noAction;

    // REFERENCES parent (key) [ON UPDATE CASCADE] [ON DELETE CASCADE]
    QString clause() const;
};

// One column of the description, as the SQL side needs it.
struct ColumnDef {
    QString fieldName;  // the row member and companion field (lowerCamelCase)
    QString sqlName;
    SqlType type = SqlType::integer;
    bool nullable = false;
    ColumnDefault defaultValue;
    QString constraint;  // the constraint text, booleans' CHECK included
    std::optional<ReferenceDef> reference;  // the foreign key this column holds
    bool held = true;    // the row type has a member for it
    bool covered = true;  // looked at by the integrity check
    bool autoIncrement = false;
    bool required = false;  // must be given at insert

    // "name" TYPE NOT NULL|NULL [DEFAULT literal] [constraint] [REFERENCES ...]
    QString definition() const;
};

// Sets of a table's columns are bit masks (the widest table has 14).
inline constexpr int kMaxTableColumns = 64;

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns;  // declared order
    QStringList keyColumns;          // the `id` column, or the PRIMARY KEY columns
    QStringList uniqueColumns;       // one UNIQUE table constraint, or empty
    QStringList heldColumns;         // what a row reads, in declared order

    bool keyIsAutoIncrementId() const { return keyColumns == QStringList{QStringLiteral("id")}; }
    // A companion addresses SQLite's implicit rowid when the key is not an integer id.
    bool companionHasRowid() const { return !keyIsAutoIncrementId(); }
    const ColumnDef& column(int index) const { return columns[std::size_t(index)]; }
    const ColumnDef* column(const QString& sqlName) const;

    // CREATE TABLE IF NOT EXISTS "name" (columns, table constraints);
    QString createStatement() const;
};

QString quoteIdentifier(const QString& identifier);

// The 21 tables in creation order (referenced tables first).
const std::vector<const TableDef*>& allTables();
// Fails with StoreError for a name that is not one of the store's tables.
const TableDef& tableNamed(const QString& name);
// The foreign keys in the order of the description: child tables in creation order,
// each one's columns in declared order.
const std::vector<ReferenceDef>& allReferences();
// The tables that `table`'s foreign keys point to, in that order.
QStringList parentTablesOf(const QString& table);

}  // namespace kaliro::store
