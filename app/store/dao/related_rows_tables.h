/*
 * Turns the list of foreign keys into compile-time code that loads the related rows of a whole
 * batch of rows. Each key yields two class templates, one specialised for the child table and one
 * for the parent table; for other tables they inherit empty members. RelatedRowsOf derives its
 * Hooks and References from the parts, so a table shows just the relations it has. Its fetch makes
 * one References object per row and lets the parts fill them by index, so row i and reference i
 * must stay together until RelatedTableManager pairs them.
 */
#pragma once

// The related rows of every table, expanded from its foreign keys (KALIRO_REFERENCES).
// Included by related_rows.h, after its helpers.

namespace kaliro::store {

// The lowerCamelCase names of the child tables, which name the backward relations.
#define KALIRO_CHILDREN_OutboundHandlers outboundHandlers
// The part after KALIRO_CHILDREN_ has to match the Child argument of the foreign key list letter
// for letter, because the name is found by token pasting.
#define KALIRO_CHILDREN_OutboundHandlerGroupRelations outboundHandlerGroupRelations
#define KALIRO_CHILDREN_GeoDomains geoDomains
#define KALIRO_CHILDREN_Apps apps
#define KALIRO_CHILDREN_Cidrs cidrs
#define KALIRO_CHILDREN_SelectorHandlerRelations selectorHandlerRelations
#define KALIRO_CHILDREN_SelectorHandlerGroupRelations selectorHandlerGroupRelations
#define KALIRO_CHILDREN_SelectorSubscriptionRelations selectorSubscriptionRelations
// Pasting comes first and the result is then expanded again: KALIRO_CHILDREN(Apps) becomes
// KALIRO_CHILDREN_Apps and then apps. Without an entry above, the pasted token itself would become
// the name of the relation.
#define KALIRO_CHILDREN(Child) KALIRO_CHILDREN_##Child

// What one foreign key adds to a table's related rows. The child's table gets the
// forward relation (hook and parent row named after the key's field), the parent's
// table the backward one (hook and accessor named after the child table, rows in
// `fetched<Child>`); every other table gets empty parts.
namespace related {

// Empty parts; `Part` keeps each one a type of its own (a class cannot have one base twice).
template <typename Part>
struct NoPart {
    // Nested in the template, so that NoPart<A>::Hook and NoPart<B>::Hook are different types;
    // RelatedRowsOf lists them side by side as direct bases.
    struct Hook {};
    struct Reference {};
    // Has the same parameters as the real parts' fetch, so that RelatedRowsOf can call it on every
    // part without asking which ones are empty.
    template <typename Row, typename Hooks, typename References>
    static void fetch(Connection&, AppDatabase&, const QList<Row>&, const Hooks&, QList<References>&)
    {
    }
};

// The general template is empty and the specialisation for the child's table does the work. With
// the hook off it returns before any read and the parent stays nullopt. Otherwise it collects the
// non-NULL keys, reads the distinct parents and gives each row its own copy: for rows with the
// keys 3, NULL, 3 it asks for parent 3 once, fills entries 0 and 2 and leaves entry 1 empty. The
// cast selects this part's base within References.
#define KALIRO_FORWARD_PART(Child, field, Parent, key)                                                                      \
    template <typename T>                                                                                                   \
    struct Child##_##field##_Forward : NoPart<Child##_##field##_Forward<T>> {};                                                                           \
    template <>                                                                                                             \
    struct Child##_##field##_Forward<Child##Table> {                                                                        \
        using ParentRow = Parent##Table::Row;                                                                               \
        struct Hook {                                                                                                       \
            bool field = false;                                                                                             \
        };                                                                                                                  \
        struct Reference {                                                                                                  \
            std::optional<ParentRow> field;                                                                                 \
        };                                                                                                                  \
        template <typename Row, typename Hooks, typename References>                                                        \
        static void fetch(Connection& c, AppDatabase&, const QList<Row>& rows, const Hooks& hooks, QList<References>& out)  \
        {                                                                                                                   \
            using Key = decltype(ParentRow::key);                                                                           \
            if (!hooks.field)                                                                                               \
                return;                                                                                                     \
            const QHash<Key, QList<ParentRow>> parents = detail::rowsByColumn<FilterComposer<Parent##Table>>(              \
                c, &Parent##Table::key, &ParentRow::key, detail::keysOf<Key>(rows, &Row::field));                          \
            for (qsizetype i = 0; i < rows.size(); ++i)                                                                     \
                static_cast<Reference&>(out[i]).field = detail::parentOf(parents, rows[i].field);                           \
        }                                                                                                                   \
    };

// The hook decides only whether children are read; database and key are set for each row either
// way, so the accessor also works with the hook off. For parents 1 and 2 and children pointing to
// 1, 1 and NULL, parent 1 gets two rows and parent 2 an empty list. The accessor needs a Reference
// that fetch has filled, since m_database starts as null, and the database must outlive it. It
// builds a new manager that knows nothing of the fetched list, so a later read can give different
// rows.
#define KALIRO_BACKWARD_PART(Child, field, Parent, key, role, children)                                                     \
    template <typename T>                                                                                                   \
    struct Child##_##field##_Backward : NoPart<Child##_##field##_Backward<T>> {};                                                                          \
    template <>                                                                                                             \
    struct Child##_##field##_Backward<Parent##Table> {                                                                      \
        using ChildRow = Child##Table::Row;                                                                                 \
        using Key = decltype(Parent##Table::Row::key);                                                                      \
        using Manager = TableManager<FilterComposer<Child##Table>>;                                                        \
        struct Hook {                                                                                                       \
            bool children = false;                                                                                          \
        };                                                                                                                  \
        class Reference {                                                                                                   \
        public:                                                                                                             \
            QList<ChildRow> fetched##Child; /* filled when the hook was set */                                              \
            /* The child table's manager narrowed to this row's children. */                                                \
            Manager children() const                                                                                        \
            {                                                                                                               \
                return Manager(*m_database).where(                                                                          \
                    [key = m_key](const auto& f) { return f.role([&](const auto& parent) { return parent.key == key; }); }); \
            }                                                                                                               \
                                                                                                                            \
        private:                                                                                                            \
            friend struct Child##_##field##_Backward;                                                                       \
            AppDatabase* m_database = nullptr;                                                                              \
            Key m_key{};                                                                                                    \
        };                                                                                                                  \
        template <typename Row, typename Hooks, typename References>                                                        \
        static void fetch(Connection& c, AppDatabase& db, const QList<Row>& rows, const Hooks& hooks, QList<References>& out) \
        {                                                                                                                   \
            QHash<Key, QList<ChildRow>> fetched;                                                                            \
            if (hooks.children)                                                                                             \
                fetched = detail::rowsByColumn<FilterComposer<Child##Table>>(c, &Child##Table::field, &ChildRow::field,     \
                                                                             detail::keysOf<Key>(rows, &Row::key));          \
            for (qsizetype i = 0; i < rows.size(); ++i) {                                                                   \
                Reference& reference = out[i];                                                                              \
                reference.m_database = &db;                                                                                 \
                reference.m_key = rows[i].key;                                                                              \
                reference.fetched##Child = fetched.value(rows[i].key);                                                      \
            }                                                                                                               \
        }                                                                                                                   \
    };

// Takes one entry of the foreign key list, so its parameters must keep the order of that list;
// onDelete and onUpdate play no part in reading. KALIRO_CHILDREN(Child) is expanded before it is
// put into the backward part, where it names both the flag and the accessor.
#define KALIRO_RELATION_PARTS(Child, field, Parent, key, onDelete, onUpdate, role) \
    KALIRO_FORWARD_PART(Child, field, Parent, key)                                 \
    KALIRO_BACKWARD_PART(Child, field, Parent, key, role, KALIRO_CHILDREN(Child))
// Has to stand at namespace scope, as it defines templates together with their explicit
// specialisations. They must be complete before RelatedRowsOfTable is instantiated with a table.
KALIRO_REFERENCES(KALIRO_RELATION_PARTS)
#undef KALIRO_RELATION_PARTS
#undef KALIRO_BACKWARD_PART
#undef KALIRO_FORWARD_PART

}  // namespace related

// Which relations a read fetches with its rows (Hooks), and what each result carries
// (References). Forward relations are fetched first, then backward ones, each in the
// order of the foreign keys.
#define KALIRO_FORWARD_OF(Child, field, ...) related::Child##_##field##_Forward<T>,
// T is no parameter of this macro: it stays in the text as a plain identifier and is bound where
// the list is finally used. The trailing comma separates this part from the next one.
#define KALIRO_BACKWARD_OF(Child, field, ...) related::Child##_##field##_Backward<T>,
// NoPart<void> closes the list, because each part before it ends with a comma. Two foreign keys
// give five parts: two forward, two backward and this one. The argument does not appear in the
// body, so the macro works only where a template parameter is really called T.
#define KALIRO_PARTS_OF(T) KALIRO_REFERENCES(KALIRO_FORWARD_OF) KALIRO_REFERENCES(KALIRO_BACKWARD_OF) related::NoPart<void>

namespace detail {
// Row is the type of the rows being completed; Parts holds the parts of all foreign keys, most of
// which may be empty for a given table.
template <typename Row, typename... Parts>
struct RelatedRowsOf {
    // Flags start as false, so a default Hooks reads no related rows. The relations of one table
    // need different names: two bases with the same member would make hooks.name ambiguous and
    // fail to compile.
    struct Hooks : Parts::Hook... {};
    // Merges the parts' members into one object, so that a caller reaches a parent row or a child
    // list directly by its relation name. The same need for different names applies here.
    struct References : Parts::Reference... {};
    // Runs on the connection it is given, which keeps the related reads inside the caller's
    // transaction. A set hook costs one read per 500 distinct keys, not one per row: 1200
    // different keys take three reads.
    static QList<References> fetch(Connection& c, AppDatabase& db, const QList<Row>& rows, const Hooks& hooks)
    {
        // Sized before the parts run, because they assign through out[i] and never append. The
        // entries start out default-constructed, which is what a relation that is not fetched
        // keeps.
        QList<References> references(rows.size());
        (Parts::fetch(c, db, rows, hooks, references), ...);
        // Holds exactly one entry per row, in the order of rows; withReferences indexes both lists
        // together and relies on that.
        return references;
    }
};
// Here T becomes the table type, which picks the specialisation or the empty version of each part.
// A table can be the child of one key and the parent of another and then gets both kinds of
// relation.
template <typename T>
using RelatedRowsOfTable = RelatedRowsOf<typename T::Row, KALIRO_PARTS_OF(T)>;
}  // namespace detail

#undef KALIRO_PARTS_OF
#undef KALIRO_BACKWARD_OF
#undef KALIRO_FORWARD_OF
#undef KALIRO_CHILDREN

// Keyed by the composer and not by the table, so that withRelated can deduce it from the
// TableManager it receives. Hooks, References and fetch are inherited under the names that
// RelatedTableManager uses.
template <typename Composer>
struct RelatedRows : detail::RelatedRowsOfTable<typename Composer::Table> {};

}  // namespace kaliro::store
