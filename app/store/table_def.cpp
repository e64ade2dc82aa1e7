/*
 * Builds the SQL text for creating the store's tables from their in-memory descriptions, and
 * answers lookups over those descriptions. A CREATE TABLE statement is joined from column
 * definitions, which append their own foreign key clause. The table and foreign key lists are
 * expanded from macros once, on first use, and lookups walk them in order. The foreign key list
 * must not depend on the table list, because each table's description is filled in from it.
 */
#include "app/store/table_def.h"

#include "app/store/store_error.h"
#include "app/store/tables.h"

namespace kaliro::store {

QString quoteIdentifier(const QString& identifier)
{
    QString quoted = identifier;
    // SQL escapes a quote inside a quoted identifier by doubling it: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

QString quotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << quoteIdentifier(name);
    return quoted.join(QStringLiteral(", "));
}

}  // namespace

QString ReferenceDef::clause() const
{
    QString text = QStringLiteral("REFERENCES %1 (%2)").arg(parentTable, parentKey);
    if (onUpdate == ReferenceAction::cascade)
        text += QStringLiteral(" ON UPDATE CASCADE");
    if (onDelete == ReferenceAction::cascade)
        text += QStringLiteral(" ON DELETE CASCADE");
    return text;
}

QString ColumnDef::definition() const
{
    QString text = quoteIdentifier(sqlName) + QLatin1Char(' ') + QLatin1String(sqlTypeName(type))
                   + (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    // Only an SQL literal reaches the schema; a default made by appDefault() leaves sqlLiteral
    // empty and so adds no DEFAULT here.
    if (!defaultValue.sqlLiteral.isEmpty())
        text += QStringLiteral(" DEFAULT ") + defaultValue.sqlLiteral;
    if (!constraint.isEmpty())
        text += QLatin1Char(' ') + constraint;
    if (reference)
        text += QLatin1Char(' ') + reference->clause();
    return text;
}

const ColumnDef* TableDef::column(const QString& sqlName) const
{
    for (const ColumnDef& c : columns)
        if (c.sqlName == sqlName)
            return &c;
    return nullptr;
}

QString TableDef::createStatement() const
{
    QStringList parts;
    for (const ColumnDef& c : columns)
        parts << c.definition();
    // A key of exactly `id` gets no table constraint, so that column's own constraint text has to
    // declare the primary key. Keys a and b give PRIMARY KEY ("a", "b").
    if (!keyIsAutoIncrementId())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(quotedList(keyColumns));
    if (!uniqueColumns.isEmpty())
        parts << QStringLiteral("UNIQUE (%1)").arg(quotedList(uniqueColumns));
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2);").arg(quoteIdentifier(name), parts.join(QStringLiteral(", ")));
}

const std::vector<const TableDef*>& allTables()
{
#define KALIRO_TABLE_DEF_POINTER(Name, Row, Companion, sqlName, COLUMNS, keys, uniques) &Name##Table::def(),
    // The pointers stay valid because each def() returns a function-local static.
    static const std::vector<const TableDef*> tables{KALIRO_TABLES(KALIRO_TABLE_DEF_POINTER)};
#undef KALIRO_TABLE_DEF_POINTER
    return tables;
}

const TableDef& tableNamed(const QString& name)
{
    for (const TableDef* table : allTables())
        if (table->name == name)
            return *table;
    throw StoreError(QStringLiteral("No table named %1").arg(name));
}

const std::vector<ReferenceDef>& allReferences()
{
    // Names are taken from the descriptors' column handles, not from def(): the tables'
    // descriptions are built from this list.
#define KALIRO_REFERENCE_DEF(Child, field, Parent, key, onDelete, onUpdate, role)                                \
    ReferenceDef{Child##Table().alias(), QLatin1String(Child##Table().field.name()), Parent##Table().alias(), \
                 QLatin1String(Parent##Table().key.name()), ReferenceAction::onDelete, ReferenceAction::onUpdate},
    // A descriptor built without an alias carries its SQL table name as alias. Calling def() here
    // would re-enter the initialization of this static, which is undefined behaviour.
    static const std::vector<ReferenceDef> references{KALIRO_REFERENCES(KALIRO_REFERENCE_DEF)};
#undef KALIRO_REFERENCE_DEF
    return references;
}

QStringList parentTablesOf(const QString& table)
{
    QStringList parents;
    // A parent appears once per foreign key, so two keys to one table list it twice; an unknown
    // table gives an empty list.
    for (const ReferenceDef& reference : allReferences())
        if (reference.childTable == table)
            parents << reference.parentTable;
    return parents;
}

}  // namespace kaliro::store
