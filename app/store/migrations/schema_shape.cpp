/*
 * Turns descriptions of columns and tables into the SQL that creates them, and derives an older
 * schema's description from a newer one. The column helpers fill a ColumnShape, definition()
 * renders it, and createStatement() joins the rendered columns with the table constraints. Only
 * names are quoted; default expressions and constraints go in as raw SQL. A lookup of a missing
 * name throws StoreError, so a step that asks for an unknown column or table stops before its SQL
 * is built.
 */
#include "app/store/migrations/schema_shape.h"

#include "app/store/migrations/sql_statement.h"
#include "app/store/store_error.h"

#include <algorithm>

namespace kaliro::store::migrations {
namespace {
QString sqlType(ColumnShape::Type type)
{
    // SQLite has no boolean storage class, so booleans share INTEGER, and only their CHECK tells
    // them apart in the schema.
    switch (type) {
    case ColumnShape::Type::boolean:
    case ColumnShape::Type::integer:
        return QStringLiteral("INTEGER");
    case ColumnShape::Type::text:
        return QStringLiteral("TEXT");
    case ColumnShape::Type::real:
        return QStringLiteral("REAL");
    case ColumnShape::Type::blob:
        return QStringLiteral("BLOB");
    }
    return {};
}


ColumnShape makeColumn(const QString& name, ColumnShape::Type type, bool nullable, const QString& defaultExpression,
                       const QString& constraint)
{
    ColumnShape column;
    column.name = name;
    column.type = type;
    column.nullable = nullable;
    column.defaultExpression = defaultExpression;
    column.constraint = constraint;
    return column;
}
}  // namespace

QString ColumnShape::definition() const
{
    // A text column "note", not nullable and with default '', becomes "note" TEXT NOT NULL DEFAULT
    // ''. The nullability is written out in both cases.
    QString sql = quotedIdentifier(name) + QLatin1Char(' ') + sqlType(type) +
                  (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (!defaultExpression.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + defaultExpression;
    if (!constraint.isEmpty())
        sql += QLatin1Char(' ') + constraint;
    return sql;
}

ColumnShape idColumn()
{
    // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY, so the type here is not free to
    // change.
    ColumnShape column =
        makeColumn(QStringLiteral("id"), ColumnShape::Type::integer, false, {}, QStringLiteral("PRIMARY KEY AUTOINCREMENT"));
    // definition() takes AUTOINCREMENT from the constraint text and does not read this flag, so
    // the two must agree.
    column.autoIncrement = true;
    return column;
}

ColumnShape integerColumn(const QString& name, bool nullable, const QString& defaultExpression,
                          const QString& constraint)
{
    return makeColumn(name, ColumnShape::Type::integer, nullable, defaultExpression, constraint);
}

ColumnShape booleanColumn(const QString& name, const QString& defaultExpression)
{
    // For the name "inverse" the constraint is CHECK ("inverse" IN (0, 1)). A CHECK lets NULL
    // pass, so it is the fixed NOT NULL that keeps NULL out.
    return makeColumn(name, ColumnShape::Type::boolean, false, defaultExpression,
                      QStringLiteral("CHECK (%1 IN (0, 1))").arg(quotedIdentifier(name)));
}

ColumnShape textColumn(const QString& name, bool nullable, const QString& defaultExpression, const QString& constraint)
{
    return makeColumn(name, ColumnShape::Type::text, nullable, defaultExpression, constraint);
}

ColumnShape realColumn(const QString& name, bool nullable, const QString& defaultExpression)
{
    return makeColumn(name, ColumnShape::Type::real, nullable, defaultExpression, {});
}

ColumnShape blobColumn(const QString& name, bool nullable, const QString& defaultExpression)
{
    return makeColumn(name, ColumnShape::Type::blob, nullable, defaultExpression, {});
}

const ColumnShape& TableShape::column(const QString& columnName) const
{
    const auto found =
        std::find_if(columns.begin(), columns.end(), [&](const ColumnShape& c) { return c.name == columnName; });
    if (found == columns.end())
        throw StoreError(QStringLiteral("table shape %1 has no column %2").arg(name, columnName));
    // The reference points into the columns vector and dangles once the shape is destroyed or its
    // columns are changed.
    return *found;
}

QStringList TableShape::columnNames() const
{
    QStringList names;
    for (const ColumnShape& c : columns)
        names << c.name;
    return names;
}

QString TableShape::createStatement() const
{
    QStringList parts;
    for (const ColumnShape& c : columns)
        parts << c.definition();
    // SQL allows table constraints only after the last column, so they are appended once all
    // columns are in.
    parts << constraints;
    // With IF NOT EXISTS a table of that name that is already there stays as it is, even when its
    // columns differ.
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);").arg(quotedIdentifier(name), parts.join(QStringLiteral(", ")));
}

SchemaSnapshot::SchemaSnapshot(int version, std::vector<TableShape> tables)
    : m_version(version), m_tables(std::move(tables))
{
}

const TableShape& SchemaSnapshot::table(const QString& tableName) const
{
    const auto found =
        std::find_if(m_tables.begin(), m_tables.end(), [&](const TableShape& t) { return t.name == tableName; });
    if (found == m_tables.end())
        throw StoreError(QStringLiteral("schema %1 has no table %2").arg(m_version).arg(tableName));
    return *found;
}

TableShape withoutColumns(TableShape shape, const QStringList& columnNames)
{
    // The shape was passed by value, so the caller's copy keeps its columns. Names that match no
    // column are ignored, and table constraints stay untouched.
    std::erase_if(shape.columns, [&](const ColumnShape& c) { return columnNames.contains(c.name); });
    return shape;
}

SchemaSnapshot earlierSnapshot(const SchemaSnapshot& later, int version, const QStringList& tableNames,
                               const std::vector<TableShape>& earlier)
{
    std::vector<TableShape> tables;
    // With later tables a, b, c, the names a and c, and an earlier shape of c, the result is a as
    // in `later`, then the earlier c. A name that `later` lacks adds nothing, even if `earlier`
    // has a shape for it.
    for (const TableShape& table : later.tables()) {
        if (!tableNames.contains(table.name))
            continue;
        const auto differing =
            std::find_if(earlier.begin(), earlier.end(), [&](const TableShape& t) { return t.name == table.name; });
        tables.push_back(differing == earlier.end() ? table : *differing);
    }
    return SchemaSnapshot(version, std::move(tables));
}

}  // namespace kaliro::store::migrations
