#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace kaliro::store::migrations {

// One column as it stood at one schema version. Frozen with its snapshot: a later
// change of the live tables never reaches it.
struct ColumnShape {
    enum class Type { boolean, integer, text, real, blob };

    QString name;
    Type type = Type::integer;
    bool nullable = false;
    bool autoIncrement = false;
    QString defaultExpression;  // written after DEFAULT; empty: no default
    QString constraint;         // written after the rest; empty: none

    // "name" TYPE NOT NULL|NULL [DEFAULT expr] [constraint]
    QString definition() const;
};

// The column kinds, so a snapshot reads like the table it freezes. Every boolean
// carries the CHECK over its own name that keeps the column to 0 and 1.
ColumnShape idColumn();
ColumnShape integerColumn(const QString& name, bool nullable = false, const QString& defaultExpression = {},
                          const QString& constraint = {});
ColumnShape booleanColumn(const QString& name, const QString& defaultExpression = {});
ColumnShape textColumn(const QString& name, bool nullable = false, const QString& defaultExpression = {},
                       const QString& constraint = {});
ColumnShape realColumn(const QString& name, bool nullable = false, const QString& defaultExpression = {});
ColumnShape blobColumn(const QString& name, bool nullable = false, const QString& defaultExpression = {});

// One table as it stood at one schema version.
struct TableShape {
    QString name;
    std::vector<ColumnShape> columns;
    QStringList constraints;  // table constraints, written after the columns

    // Throws StoreError when the shape has no such column.
    const ColumnShape& column(const QString& columnName) const;
    QStringList columnNames() const;
    // CREATE TABLE IF NOT EXISTS "name" (columns, constraints);
    QString createStatement() const;
};

// Every table of the database at one version, in creation order.
class SchemaSnapshot {
public:
    SchemaSnapshot(int version, std::vector<TableShape> tables);

    int version() const { return m_version; }
    const std::vector<TableShape>& tables() const { return m_tables; }
    // Throws StoreError when the snapshot has no such table.
    const TableShape& table(const QString& tableName) const;

private:
    int m_version;
    std::vector<TableShape> m_tables;
};

// `shape` without the named columns: most earlier tables are a later one that
// lacks the columns a step added.
TableShape withoutColumns(TableShape shape, const QStringList& columnNames);

// The tables of `later` that existed at `version`, in its order, where `earlier`
// gives the shapes that differed then.
SchemaSnapshot earlierSnapshot(const SchemaSnapshot& later, int version, const QStringList& tableNames,
                               const std::vector<TableShape>& earlier);

// The frozen snapshots, built once. There is none of version 1.
const SchemaSnapshot& schema2();
const SchemaSnapshot& schema3();
const SchemaSnapshot& schema4();
const SchemaSnapshot& schema5();
const SchemaSnapshot& schema6();

}  // namespace kaliro::store::migrations
