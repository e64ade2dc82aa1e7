#pragma once

#include "app/store/condition.h"
#include "app/store/tables.h"

#include <optional>
#include <vector>

namespace kaliro::store {

enum class JoinKind { inner, leftOuter };

// The parts of a SELECT over one table, without the typing.
struct SelectSpec {
    struct Join {
        JoinKind kind;
        QString table;
        QString alias;
        Condition on;
    };

    const TableDef* table = nullptr;
    QString alias;
    std::optional<Condition> condition;
    std::vector<Join> joins;
    std::vector<OrderingTerm> ordering;
    std::optional<qint64> limit;
    qint64 offset = 0;
    bool distinct = false;

    // FROM "table" [AS "alias"] [joins]
    QString fromClause() const;
    // SELECT of the table's held columns and its rowid, with every other clause.
    QString selectSql() const;
    QList<SqlValue> selectArguments() const;
    // Whether an UPDATE or DELETE can use the condition as it stands (no joins, no alias).
    bool isPlainFilter() const { return joins.empty() && (!table || alias == table->name); }
    // The rowids that the joins and the condition select.
    QString rowidSubquery() const;
    QList<SqlValue> filterArguments() const;
};

// A typed query over table T: conditions, joins, ordering, limit. Queries are
// values; every narrowing returns a new query and leaves the old one as it was.
template <StoreTable T>
class Query {
public:
    using Row = typename T::Row;

    Query() : Query(T{}) {}
    explicit Query(T table) : m_table(std::move(table))
    {
        m_spec.table = &T::def();
        m_spec.alias = m_table.alias();
    }

    const T& table() const { return m_table; }
    const SelectSpec& spec() const { return m_spec; }

    // ANDs the condition with the query's condition.
    Query where(const Condition& condition) const
    {
        Query copy = *this;
        copy.m_spec.condition = m_spec.condition ? *m_spec.condition && condition : condition;
        return copy;
    }
    // Adds a join of `other` (a descriptor, possibly aliased); a join under an alias
    // that the query already has is kept once.
    template <StoreTable U>
    Query join(JoinKind kind, const U& other, const Condition& on) const
    {
        Query copy = *this;
        for (const SelectSpec::Join& existing : m_spec.joins)
            if (existing.alias == other.alias())
                return copy;
        copy.m_spec.joins.push_back({kind, U::def().name, other.alias(), on});
        return copy;
    }
    Query orderBy(const OrderingTerm& term) const
    {
        Query copy = *this;
        copy.m_spec.ordering.push_back(term);
        return copy;
    }
    Query limit(qint64 count, qint64 offset = 0) const
    {
        Query copy = *this;
        copy.m_spec.limit = count;
        copy.m_spec.offset = offset;
        return copy;
    }
    Query distinct() const
    {
        Query copy = *this;
        copy.m_spec.distinct = true;
        return copy;
    }

private:
    T m_table;
    SelectSpec m_spec;
};

}  // namespace kaliro::store
