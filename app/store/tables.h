/*
 * Generates, from the one macro list of tables, the compile-time side of the store: descriptor
 * classes with typed column handles, traits that lead from a row or companion type back to its
 * table, concepts that restrict templates to those types, and functions that walk an object's
 * columns. Generic code starts from a row or companion, finds the table through the traits, and
 * uses visitColumns to reach the fields. The indexes it receives agree with the positions in the
 * table's description, which ties the typed side to the SQL side.
 */
#pragma once

#include "app/store/companions.h"
#include "app/store/condition.h"
#include "app/store/rows.h"
#include "app/store/table_def.h"

#include <concepts>
#include <type_traits>

namespace kaliro::store {

// One descriptor class per table (`SubscriptionsTable`, ...): the table's row and
// companion types, its description (def()), and one typed column handle per column
// for building conditions and orderings. A descriptor built with an alias names the
// same table under that alias (joins).
#define KALIRO_COLUMN_HANDLE(field, Kind, sqlName, dflt, constraint, held) TypedColumn<Kind> field{m_alias, sqlName};

// m_alias has to stay declared above the column handles. Members are initialized in declaration
// order, and each handle's initializer reads m_alias, so moving it below them would hand them a
// string that is not constructed yet. Without an argument the alias is the SQL table name, which
// the foreign key list relies on.
#define KALIRO_TABLE_CLASS(Name, RowType, CompanionType, sqlTable, COLUMNS, keys, uniques) \
    class Name##Table {                                                                     \
    public:                                                                                 \
        using Row = RowType;                                                                \
        using Companion = CompanionType;                                                    \
        static const TableDef& def();                                                       \
        Name##Table() : m_alias(QStringLiteral(sqlTable)) {}                                \
        explicit Name##Table(const QString& alias) : m_alias(alias) {}                      \
        const QString& alias() const { return m_alias; }                                    \
                                                                                            \
    private:                                                                                \
        QString m_alias;                                                                    \
                                                                                            \
    public:                                                                                 \
        COLUMNS(KALIRO_COLUMN_HANDLE)                                                       \
    };
KALIRO_TABLES(KALIRO_TABLE_CLASS)
#undef KALIRO_TABLE_CLASS
#undef KALIRO_COLUMN_HANDLE

template <typename R>
struct RowTraits;
// The primary templates have no definition. A type outside the table list therefore makes the
// concepts below false instead of causing an error inside a template body.
template <typename C>
struct CompanionTraits;

// Each row type and each companion type may belong to one table only, since a second use would
// define the same specialization twice. The names are the C++ type names as text, not SQL names.
#define KALIRO_TRAITS(Name, RowType, CompanionType, sqlTable, COLUMNS, keys, uniques) \
    template <>                                                                        \
    struct RowTraits<RowType> {                                                        \
        using Table = Name##Table;                                                     \
        static constexpr const char* name = #RowType;                                  \
    };                                                                                 \
    template <>                                                                        \
    struct CompanionTraits<CompanionType> {                                            \
        using Table = Name##Table;                                                     \
        static constexpr const char* name = #CompanionType;                            \
    };
KALIRO_TABLES(KALIRO_TRAITS)
#undef KALIRO_TRAITS

template <typename T>
concept StoreTable = requires { typename T::Row; T::def(); };
// The specializations are for plain types, so a const row type does not satisfy this; strip const
// before testing.
template <typename R>
concept StoreRow = requires { typename RowTraits<R>::Table; };
template <typename C>
concept StoreCompanion = !std::is_void_v<C> && requires { typename CompanionTraits<C>::Table; };

// Visits the columns of one or several rows (held columns only) or companions (every
// column, then rowid) in declared order: visitor.column<Kind>(columnIndex, fields...),
// visitor.rowid(rowids...). The index is the column's index in the table description.
#define KALIRO_VISIT_HELD(field, Kind, sqlName, dflt, constraint, held) \
    KALIRO_IF_HELD(held, visitor.template column<Kind>(index, objects.field...);) ++index;
// Both macros advance the index for every column, even one the row does not hold. With columns a,
// b and c where b is not held, a row visits 0 and 2 and a companion 0, 1 and 2, so c is index 2 in
// both.
#define KALIRO_VISIT_EVERY(field, Kind, sqlName, dflt, constraint, held) \
    visitor.template column<Kind>(index, objects.field...);               \
    ++index;
// Several objects are walked in step: for two rows x and y the visitor gets x.field and y.field in
// one call, which suits comparisons. All objects must be of the same type, const or not, and at
// least one is needed, since with none the overloads of all tables would fit. The rowid call comes
// last, carries no index, and is compiled only for companions that have a rowid member.
#define KALIRO_VISITS(Name, RowType, CompanionType, sqlTable, COLUMNS, keys, uniques)  \
    template <typename V, typename... O>                                                \
        requires(std::same_as<std::remove_const_t<O>, RowType> && ...)                  \
    void visitColumns(V& visitor, O&... objects)                                        \
    {                                                                                   \
        int index = 0;                                                                  \
        COLUMNS(KALIRO_VISIT_HELD)                                                      \
        (void)index;                                                                    \
    }                                                                                   \
    template <typename V, typename... O>                                                \
        requires(std::same_as<std::remove_const_t<O>, CompanionType> && ...)            \
    void visitColumns(V& visitor, O&... objects)                                        \
    {                                                                                   \
        int index = 0;                                                                  \
        COLUMNS(KALIRO_VISIT_EVERY)                                                     \
        (void)index;                                                                    \
        if constexpr (requires { (objects.rowid, ...); })                               \
            visitor.rowid(objects.rowid...);                                            \
    }
KALIRO_TABLES(KALIRO_VISITS)
#undef KALIRO_VISITS
#undef KALIRO_VISIT_HELD
#undef KALIRO_VISIT_EVERY

}  // namespace kaliro::store
