#pragma once

#include "app/store/dao/database_managers.h"

#include <QHash>

namespace kaliro::store {

namespace detail {

// The rows of Composer's table whose `column` is one of `keys`, grouped by it, in
// the order the read returned them. Long key lists are read in parts.
template <typename Composer, typename Kind, typename Key>
QHash<Key, QList<typename Composer::Table::Row>> rowsByColumn(Connection& c, TypedColumn<Kind> Composer::Table::*column,
                                                               Key Composer::Table::Row::*member, QList<Key> keys)
{
    using Row = typename Composer::Table::Row;
    QHash<Key, QList<Row>> grouped;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    constexpr qsizetype kKeysPerRead = 500;
    for (qsizetype start = 0; start < keys.size(); start += kKeysPerRead) {
        const Composer f;
        const Query<typename Composer::Table> query = Query<typename Composer::Table>().where((f.*column).in(keys.mid(start, kKeysPerRead))).distinct();
        for (Row& row : c.select(query)) {
            const Key key = row.*member;
            grouped[key].push_back(std::move(row));
        }
    }
    return grouped;
}

template <typename Row, typename Key>
QList<Key> keysOf(const QList<Row>& rows, Key Row::*member)
{
    QList<Key> keys;
    keys.reserve(rows.size());
    for (const Row& row : rows)
        keys.push_back(row.*member);
    return keys;
}

// The parent row that a foreign key points to, or none.
template <typename Parent, typename Key>
std::optional<Parent> parentOf(const QHash<Key, QList<Parent>>& parents, const Key& key)
{
    const auto it = parents.constFind(key);
    if (it == parents.constEnd() || it->isEmpty())
        return std::nullopt;
    return it->front();
}

}  // namespace detail

// Which relations a read fetches with its rows, and what each result carries. A
// table without relations has this empty form.
template <typename Composer>
struct RelatedRows {
    struct Hooks {};
    struct References {};
    static QList<References> fetch(Connection&, AppDatabase&, const QList<typename Composer::Table::Row>& rows, const Hooks&)
    {
        return QList<References>(rows.size());
    }
};

// A row together with what its relations fetched.
template <typename Row, typename References>
struct RowWithReferences {
    Row row;
    References references;
};

// A manager whose reads give each row with its related rows: the rows that its
// foreign keys point to (forward) and the rows of other tables that point to it
// (backward), each fetched with one more read inside the read's transaction.
template <typename Composer>
class RelatedTableManager {
public:
    using Related = RelatedRows<Composer>;
    using Row = typename Composer::Table::Row;
    using Result = RowWithReferences<Row, typename Related::References>;

    RelatedTableManager(TableManager<Composer> manager, typename Related::Hooks hooks) : m_manager(std::move(manager)), m_hooks(hooks) {}

    template <typename F>
    RelatedTableManager where(F&& build) const
    {
        return RelatedTableManager(m_manager.where(std::forward<F>(build)), m_hooks);
    }

    QList<Result> getAll(Connection& c) const { return withReferences(c, m_manager.getAll(c)); }
    Result getOne(Connection& c) const { return withReferences(c, {m_manager.getOne(c)}).front(); }
    std::optional<Result> getOneOrNone(Connection& c) const
    {
        std::optional<Row> row = m_manager.getOneOrNone(c);
        if (!row)
            return std::nullopt;
        return withReferences(c, {std::move(*row)}).front();
    }

    QFuture<QList<Result>> getAll() const
    {
        return m_manager.database().read([m = *this](Connection& c) { return m.getAll(c); });
    }
    QFuture<Result> getOne() const
    {
        return m_manager.database().read([m = *this](Connection& c) { return m.getOne(c); });
    }
    QFuture<std::optional<Result>> getOneOrNone() const
    {
        return m_manager.database().read([m = *this](Connection& c) { return m.getOneOrNone(c); });
    }

private:
    QList<Result> withReferences(Connection& c, QList<Row> rows) const
    {
        // Nothing more is read for an empty result.
        if (rows.isEmpty())
            return {};
        QList<typename Related::References> references = Related::fetch(c, m_manager.database(), rows, m_hooks);
        QList<Result> results;
        results.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            results.push_back({std::move(rows[i]), std::move(references[i])});
        return results;
    }

    TableManager<Composer> m_manager;
    typename Related::Hooks m_hooks;
};

template <typename Composer>
RelatedTableManager<Composer> withRelated(const TableManager<Composer>& manager, typename RelatedRows<Composer>::Hooks hooks = {})
{
    return RelatedTableManager<Composer>(manager, hooks);
}

}  // namespace kaliro::store

#include "app/store/dao/related_rows_tables.h"
