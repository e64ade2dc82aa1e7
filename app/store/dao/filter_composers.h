#pragma once

#include "app/store/tables.h"

#include <QStringList>

#include <concepts>

namespace kaliro::store {

template <StoreTable T>
struct FilterComposer;

// A filter that follows a foreign key of the filtered table to its parent table:
// it selects the rows whose foreign key is among the parent keys that the parent's
// condition selects. Written as `fk IN (SELECT key FROM parent ...)` rather than as a
// join, the same condition narrows an UPDATE or a DELETE to exactly the rows a read
// would return, so a narrowed delete can never reach other rows.
template <StoreTable ParentTable, auto ParentKey>
class ReferenceFilter {
public:
    explicit ReferenceFilter(const ColumnRef& foreignKey) : m_foreignKey(foreignKey) {}

    // `build` receives the parent's filter composer under this relationship's alias.
    template <typename F>
        requires std::invocable<F&, const FilterComposer<ParentTable>&>
    Condition operator()(F&& build) const
    {
        const QLatin1String parentKey((ParentTable().*ParentKey).name());
        // One alias per relationship (child, foreign key, parent, key), so that two
        // relationships to one table never share one.
        const QString alias = QStringLiteral("%1__%2__%3__%4")
                                  .arg(m_foreignKey.alias(), QLatin1String(m_foreignKey.name()), ParentTable::def().name, parentKey);
        const FilterComposer<ParentTable> parent(alias);
        const Condition inner = build(parent);
        return Condition(m_foreignKey.qualified() + QStringLiteral(" IN (SELECT ") + (parent.*ParentKey).qualified()
                             + QStringLiteral(" FROM ") + quoteIdentifier(ParentTable::def().name) + QStringLiteral(" AS ")
                             + quoteIdentifier(alias) + QStringLiteral(" WHERE ") + inner.sql() + QLatin1Char(')'),
                         inner.arguments());
    }

private:
    ColumnRef m_foreignKey;
};

// For each foreign key, the member that the child table's composer gets: the filter
// named after the parent's role. Every other table's composer gets an empty base.
#define KALIRO_REFERENCE_FILTER(Child, field, Parent, key, onDelete, onUpdate, role)           \
    template <typename T>                                                                       \
    struct Child##_##field##_Filter {                                                           \
        explicit Child##_##field##_Filter(const T&) {}                                          \
    };                                                                                          \
    template <>                                                                                 \
    struct Child##_##field##_Filter<Child##Table> {                                             \
        explicit Child##_##field##_Filter(const Child##Table& child) : role(child.field) {}     \
        ReferenceFilter<Parent##Table, &Parent##Table::key> role;                               \
    };
KALIRO_REFERENCES(KALIRO_REFERENCE_FILTER)
#undef KALIRO_REFERENCE_FILTER

// One filter composer per table: every column of the table as a typed handle
// (`f.name == text`, `f.id.in(ids)`, `f.ok >= 0`), plus the filters that follow
// its foreign keys to the parent row, named after the parent's role
// (`f.ipSet([&](const auto& set) { return set.name == name; })`). Values are always
// bound as statement parameters; names come only from the table description.
// `referencedTables` are the parent tables a condition may read (a watch re-runs
// on their changes too).
#define KALIRO_FILTER_BASE(Child, field, ...) , public Child##_##field##_Filter<T>
#define KALIRO_FILTER_INIT(Child, field, ...) , Child##_##field##_Filter<T>(static_cast<const T&>(*this))
template <StoreTable T>
struct FilterComposer : public T KALIRO_REFERENCES(KALIRO_FILTER_BASE) {
    using Table = T;
    explicit FilterComposer(const QString& alias = T::def().name) : T(alias) KALIRO_REFERENCES(KALIRO_FILTER_INIT) {}
    static QStringList referencedTables() { return parentTablesOf(T::def().name); }
};
#undef KALIRO_FILTER_INIT
#undef KALIRO_FILTER_BASE

#define KALIRO_COMPOSER_NAME(Name, Row, Companion, sqlName, COLUMNS, keys, uniques) \
    using Name##FilterComposer = FilterComposer<Name##Table>;
KALIRO_TABLES(KALIRO_COMPOSER_NAME)
#undef KALIRO_COMPOSER_NAME

}  // namespace kaliro::store
