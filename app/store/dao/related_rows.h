#pragma once

#include "app/store/dao/database_managers.h"

#include <QHash>

namespace kaliro::store {

namespace detail {

// A foreign key's value: a nullable one has none when it is NULL.
template <typename Key>
const Key* keyValue(const Key& key)
{
    return &key;
}
template <typename Key>
const Key* keyValue(const std::optional<Key>& key)
{
    return key ? &*key : nullptr;
}

// The keys that `member` holds in `rows`, NULLs left out.
template <typename Key, typename Row, typename Member>
QList<Key> keysOf(const QList<Row>& rows, Member Row::*member)
{
    QList<Key> keys;
    keys.reserve(rows.size());
    for (const Row& row : rows)
        if (const Key* key = keyValue(row.*member))
            keys.push_back(*key);
    return keys;
}

// The rows of Composer's table whose `column` is one of `keys`, grouped by it, in
// the order the read returned them. Long key lists are read in parts.
template <typename Composer, typename Kind, typename Member, typename Key>
QHash<Key, QList<typename Composer::Table::Row>> rowsByColumn(Connection& c, TypedColumn<Kind> Composer::Table::*column,
                                                               Member Composer::Table::Row::*member, QList<Key> keys)
{
    using Row = typename Composer::Table::Row;
    using Value = typename TypedColumn<Kind>::Value;
    QHash<Key, QList<Row>> grouped;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    constexpr qsizetype kKeysPerRead = 500;
    for (qsizetype start = 0; start < keys.size(); start += kKeysPerRead) {
        const Composer f;
        const QList<Key> part = keys.mid(start, kKeysPerRead);
        const QList<Value> values(part.begin(), part.end());
        const Query<typename Composer::Table> query = Query<typename Composer::Table>().where((f.*column).in(values)).distinct();
        for (Row& row : c.select(query)) {
            const Key key = *keyValue(row.*member);  // the IN list holds no NULL
            grouped[key].push_back(std::move(row));
        }
    }
    return grouped;
}

// The parent row that a foreign key points to, or none (NULL, or no such row).
template <typename Parent, typename Key, typename Member>
std::optional<Parent> parentOf(const QHash<Key, QList<Parent>>& parents, const Member& foreignKey)
{
    const Key* key = keyValue(foreignKey);
    if (!key)
        return std::nullopt;
    const auto it = parents.constFind(*key);
    if (it == parents.constEnd() || it->isEmpty())
        return std::nullopt;
    return it->front();
}

}  // namespace detail

}  // namespace kaliro::store

#include "app/store/dao/related_rows_tables.h"

namespace kaliro::store {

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
