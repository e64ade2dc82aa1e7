/*
 * Expands the table list into one def() per table, each building its description on first call and
 * returning the same object afterwards. Column macros become ColumnDef values, which are then
 * gathered into a TableDef and matched with the foreign keys that start from them. The copyWith
 * methods at the end are separate: they return changed copies of rows and leave the original
 * alone.
 */
#include "app/store/tables.h"

namespace kaliro::store {

namespace {

template <typename Kind>
ColumnDef makeColumnDef(const char* fieldName, const char* sqlName, ColumnDefault defaultValue, const char* constraint, bool held)
{
    ColumnDef c;
    c.fieldName = QLatin1String(fieldName);
    c.sqlName = QLatin1String(sqlName);
    c.type = Kind::sqlType;
    c.nullable = Kind::nullable;
    c.defaultValue = std::move(defaultValue);
    c.constraint = QLatin1String(constraint);
    // A boolean's CHECK replaces any constraint text passed in: a column named selected gets CHECK
    // ("selected" IN (0, 1)). The SQL name must be set before this.
    if constexpr (std::is_same_v<Kind, BoolKind>)
        c.constraint = QStringLiteral("CHECK (%1 IN (0, 1))").arg(quoteIdentifier(c.sqlName));
    c.held = held;
    c.covered = Kind::covered;
    c.autoIncrement = c.constraint.contains(QLatin1String("AUTOINCREMENT"));
    // An insert must give the column only if nothing else can fill it: a NOT NULL column with
    // appDefault(false) is not required, the same column with noDefault() is.
    c.required = !c.nullable && c.defaultValue.sqlLiteral.isEmpty() && !c.defaultValue.hasAppValue && !c.autoIncrement;
    return c;
}

TableDef makeTableDef(const char* name, std::vector<ColumnDef> columns, const char* keys, const char* uniques)
{
    TableDef table;
    table.name = QLatin1String(name);
    table.columns = std::move(columns);
    // Names are split at commas without trimming, so the lists must be written without spaces. An
    // empty text gives an empty list, which for uniques means no UNIQUE constraint.
    table.keyColumns = QString::fromLatin1(keys).split(QLatin1Char(','), Qt::SkipEmptyParts);
    table.uniqueColumns = QString::fromLatin1(uniques).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (ColumnDef& c : table.columns) {
        if (c.held)
            table.heldColumns << c.sqlName;
        // Both table and column must match, in SQL names. If several foreign keys named the same
        // column, the last would be kept.
        for (const ReferenceDef& reference : allReferences())
            if (reference.childTable == table.name && reference.column == c.sqlName)
                c.reference = reference;
    }
    return table;
}

}  // namespace

#define KALIRO_COLUMN_DEF(field, Kind, sqlName, dflt, constraint, held) \
    makeColumnDef<Kind>(#field, sqlName, dflt, constraint, KALIRO_HELD_BOOL(held)),
// Each column adds one, so three columns expand to 0 +1 +1 +1 and the limit is checked at compile
// time.
#define KALIRO_COUNT_COLUMN(field, Kind, sqlName, dflt, constraint, held) +1
#define KALIRO_TABLE_DEF(Name, RowType, CompanionType, sqlTable, COLUMNS, keys, uniques)                    \
    static_assert(0 COLUMNS(KALIRO_COUNT_COLUMN) <= kMaxTableColumns, sqlTable " has too many columns");    \
    const TableDef& Name##Table::def()                                                                      \
    {                                                                                                       \
        static const TableDef table = makeTableDef(sqlTable, {COLUMNS(KALIRO_COLUMN_DEF)}, keys, uniques); \
        return table;                                                                                       \
    }
KALIRO_TABLES(KALIRO_TABLE_DEF)
#undef KALIRO_TABLE_DEF
#undef KALIRO_COUNT_COLUMN
#undef KALIRO_COLUMN_DEF

GreatDomainSet GreatDomainSet::copyWith(const QString& newName, const ColumnValue<std::optional<QString>>& newOppositeName,
                                        const std::optional<GreatDomainSetConfig>& newSet) const
{
    GreatDomainSet copy = *this;
    copy.name = newName;
    // Three cases: absent keeps the old name, present with a value replaces it, and present with
    // nullopt clears it.
    if (newOppositeName.present())
        copy.oppositeName = newOppositeName.value();
    if (newSet)
        copy.set = *newSet;
    return copy;
}

GreatIpSet GreatIpSet::copyWith(const QString& newName, const std::optional<GreatIpSetConfig>& newConfig) const
{
    GreatIpSet copy = *this;
    copy.name = newName;
    // Here nullopt means keep the current configuration.
    if (newConfig)
        copy.greatIpSetConfig = *newConfig;
    return copy;
}

SshServer SshServer::copyWith(const QString& newName, const QString& newAddress, AuthMethod newAuthMethod) const
{
    // Everything not passed in, the id included, is carried over from this row.
    SshServer copy = *this;
    copy.name = newName;
    copy.address = newAddress;
    copy.authMethod = newAuthMethod;
    return copy;
}

}  // namespace kaliro::store
