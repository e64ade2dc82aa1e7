#pragma once

#include "app/store/tables.h"

#include <QHashFunctions>
#include <QStringList>

#include <array>
#include <vector>

namespace kaliro::store {

// The values a row or companion writes: column name (or "rowid") to bound value, in
// declared order with rowid last.
class ColumnMap {
public:
    struct Entry {
        QString column;
        SqlValue value;
        int position = -1;  // the column's index in its table; -1: rowid, or added by name only
    };

    void reserve(std::size_t entries) { m_entries.reserve(entries); }
    void add(QString column, SqlValue value, int position = -1)
    {
        m_entries.push_back({std::move(column), std::move(value), position});
    }
    const std::vector<Entry>& entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }
    bool contains(const QString& column) const { return find(column) != nullptr; }
    const SqlValue* find(const QString& column) const
    {
        for (const Entry& e : m_entries)
            if (e.column == column)
                return &e.value;
        return nullptr;
    }
    QStringList columns() const
    {
        QStringList names;
        for (const Entry& e : m_entries)
            names << e.column;
        return names;
    }

private:
    std::vector<Entry> m_entries;
};

// A map's values by the positions of their columns in the table, so that the check and
// the statement need no lookups by name. The first entry of a column counts, as in find().
struct PlacedValues {
    std::array<const SqlValue*, kMaxTableColumns> columns{};  // null: absent
    const SqlValue* rowid = nullptr;
    quint64 present = 0;  // bit i: column i has a value

    PlacedValues(const TableDef& table, const ColumnMap& map)
    {
        for (const ColumnMap::Entry& entry : map.entries()) {
            int position = entry.position;
            if (position < 0) {
                if (entry.column == QLatin1String("rowid")) {
                    if (!rowid)
                        rowid = &entry.value;
                    continue;
                }
                const ColumnDef* column = table.column(entry.column);
                if (!column)
                    continue;
                position = int(column - table.columns.data());
            }
            if (!columns[std::size_t(position)]) {
                columns[std::size_t(position)] = &entry.value;
                present |= quint64(1) << position;
            }
        }
    }
};

namespace detail {

struct RowMapVisitor {
    const TableDef& table;
    bool nullsAsAbsent;
    ColumnMap map;
    template <typename Kind>
    void column(int index, const typename Kind::Value& value)
    {
        SqlValue bound = Kind::bind(value);
        if (nullsAsAbsent && isNull(bound))
            return;
        map.add(table.column(index).sqlName, std::move(bound), index);
    }
};

struct CompanionMapVisitor {
    const TableDef& table;
    ColumnMap map;
    template <typename Kind>
    void column(int index, const ColumnValue<typename Kind::Value>& value)
    {
        if (value.present())
            map.add(table.column(index).sqlName, Kind::bind(value.value()), index);
    }
    void rowid(const ColumnValue<qint64>& value)
    {
        if (value.present())
            map.add(QStringLiteral("rowid"), value.value());
    }
};

struct TextVisitor {
    const TableDef& table;
    QStringList parts;
    template <typename Kind>
    void column(int index, const typename Kind::Value& value)
    {
        parts << table.column(index).fieldName + QStringLiteral(": ") + Kind::text(value);
    }
    template <typename Kind>
    void column(int index, const ColumnValue<typename Kind::Value>& value)
    {
        parts << table.column(index).fieldName + QStringLiteral(": ") + columnValueText<Kind>(value);
    }
    void rowid(const ColumnValue<qint64>& value) { parts << QStringLiteral("rowid: ") + columnValueText<IntegerKind>(value); }

    template <typename Kind>
    static QString columnValueText(const ColumnValue<typename Kind::Value>& value)
    {
        return value.present() ? QStringLiteral("Value(%1)").arg(Kind::text(value.value())) : QStringLiteral("Value.absent()");
    }
};

struct EqualVisitor {
    bool equal = true;
    template <typename Kind>
    void column(int, const typename Kind::Value& a, const typename Kind::Value& b)
    {
        if (equal && !Kind::equal(a, b))
            equal = false;
    }
};

struct HashVisitor {
    size_t seed;
    template <typename Kind>
    void column(int, const typename Kind::Value& value)
    {
        seed = Kind::hash(value, seed) ^ (seed + 0x9e3779b9 + (seed << 6) + (seed >> 2));
    }
};

}  // namespace detail

// Every held column; with `nullsAsAbsent` a NULL-able column holding null is left out.
template <StoreRow R>
ColumnMap columnMap(const R& row, bool nullsAsAbsent)
{
    detail::RowMapVisitor visitor{RowTraits<R>::Table::def(), nullsAsAbsent, {}};
    visitor.map.reserve(visitor.table.columns.size());
    visitColumns(visitor, row);
    return std::move(visitor.map);
}

// The present columns only; a present null binds NULL.
template <StoreCompanion C>
ColumnMap columnMap(const C& companion, bool = true)
{
    detail::CompanionMapVisitor visitor{CompanionTraits<C>::Table::def(), {}};
    visitor.map.reserve(visitor.table.columns.size() + 1);
    visitColumns(visitor, companion);
    return std::move(visitor.map);
}

// "CommonSshKey(id: 2, name: office, remark: null)"; message columns show their type
// and size only, subscription links their scheme and host: these texts reach logs.
template <StoreRow R>
QString toString(const R& row)
{
    detail::TextVisitor visitor{RowTraits<R>::Table::def(), {}};
    visitColumns(visitor, row);
    return QLatin1String(RowTraits<R>::name) + QLatin1Char('(') + visitor.parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

template <StoreCompanion C>
QString toString(const C& companion)
{
    detail::TextVisitor visitor{CompanionTraits<C>::Table::def(), {}};
    visitColumns(visitor, companion);
    return QLatin1String(CompanionTraits<C>::name) + QLatin1Char('(') + visitor.parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Field by field over the held columns; messages by content, lists by content.
// A node row's list state (marked, tests running, label) takes no part.
template <StoreRow R>
bool operator==(const R& a, const R& b)
{
    if (&a == &b)
        return true;
    detail::EqualVisitor visitor;
    visitColumns(visitor, a, b);
    return visitor.equal;
}

template <StoreRow R>
size_t qHash(const R& row, size_t seed = 0)
{
    detail::HashVisitor visitor{seed};
    visitColumns(visitor, row);
    return visitor.seed;
}

}  // namespace kaliro::store
