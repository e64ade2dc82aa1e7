#pragma once

#include "app/store/app_database.h"
#include "app/store/dao/filter_composers.h"

#include <QFuture>
#include <QList>

#include <concepts>
#include <optional>
#include <type_traits>

namespace kaliro::store {

// Texts of the failures of getOne and getOneOrNone; callers match on them.
inline constexpr const char* kNoElement = "no element";
inline constexpr const char* kTooManyElements = "too many elements";

namespace detail {
// dns_records has no companion; its manager reads only.
struct NoCompanion {};
template <typename C>
using CompanionOrNone = std::conditional_t<std::is_void_v<C>, NoCompanion, C>;

[[noreturn]] void throwUnconditionedWrite(const QString& operation, const QString& table);
[[noreturn]] void throwElementCount(const char* text, const QString& table);
}  // namespace detail

// The typed access object of one table. A manager is an immutable value: `where`
// returns a narrowed copy and leaves the original as it was, so one manager can be
// narrowed several ways side by side. Every operation exists twice:
//  - asynchronous (returns a QFuture; runs on the store's worker), for callers on
//    the UI thread;
//  - synchronous with the worker's Connection as first argument, for the bodies of
//    AppDatabase::transaction, where several operations must form one transaction.
// Reads run in a transaction of their own unless the caller is inside one. An update
// or delete without a condition is refused: a manager never writes a whole table by
// accident.
template <typename Composer>
class TableManager {
public:
    using Table = typename Composer::Table;
    using Row = typename Table::Row;
    using Companion = detail::CompanionOrNone<typename Table::Companion>;
    static constexpr bool writable = !std::is_same_v<Companion, detail::NoCompanion>;

    explicit TableManager(AppDatabase& database) : m_database(&database) {}

    AppDatabase& database() const { return *m_database; }
    const Query<Table>& query() const { return m_query; }
    bool isNarrowed() const { return m_query.spec().condition.has_value(); }

    // ANDs the condition that `build` makes of a fresh filter composer.
    template <typename F>
        requires std::invocable<F&, const Composer&>
    TableManager where(F&& build) const
    {
        TableManager copy = *this;
        copy.m_query = m_query.where(build(Composer()));
        return copy;
    }

    // Reads.
    QList<Row> getAll(Connection& c) const { return c.select(m_query); }
    Row getOne(Connection& c) const
    {
        std::optional<Row> row = getOneOrNone(c);
        if (!row)
            detail::throwElementCount(kNoElement, Table::def().name);
        return std::move(*row);
    }
    std::optional<Row> getOneOrNone(Connection& c) const
    {
        QList<Row> rows = c.select(m_query.distinct().limit(2));
        if (rows.size() > 1)
            detail::throwElementCount(kTooManyElements, Table::def().name);
        if (rows.isEmpty())
            return std::nullopt;
        return std::move(rows.front());
    }

    QFuture<QList<Row>> getAll() const
    {
        return m_database->read([m = *this](Connection& c) { return m.getAll(c); });
    }
    QFuture<Row> getOne() const
    {
        return m_database->read([m = *this](Connection& c) { return m.getOne(c); });
    }
    QFuture<std::optional<Row>> getOneOrNone() const
    {
        return m_database->read([m = *this](Connection& c) { return m.getOneOrNone(c); });
    }

    // The selected rows now and after every reported change of the table (and of
    // the parent tables its filters can read), until the last copy of the Watch goes.
    Watch<Row> watch() const
    {
        QSet<QString> tables{Table::def().name};
        for (const QString& table : Composer::referencedTables())
            tables.insert(table);
        return m_database->template watch<Row>(tables, [m = *this](Connection& c) { return m.getAll(c); });
    }

    // Writes. A plain insert fails on a clash of a key with the constraint error.
    qint64 insert(Connection& c, const Companion& values) const
        requires writable
    {
        return c.insert(values, InsertMode::plain);
    }
    // The row as stored, or none when a row with the same key or unique pair exists
    // (which stays as it was).
    std::optional<Row> insertOrIgnore(Connection& c, const Companion& values) const
        requires writable
    {
        return c.insertReturning(values, InsertMode::ignore);
    }
    // Inserts, or on a clash of the primary key overwrites the given columns of the
    // stored row; the row as stored afterwards (none when only the key was given and
    // the row existed).
    std::optional<Row> upsert(Connection& c, const Companion& values) const
        requires writable
    {
        return c.insertReturning(values, InsertMode::upsert);
    }
    // All companions, in list order, in one transaction: all rows stay or none.
    // `ignore` skips the ones that clash instead.
    void insertAll(Connection& c, const QList<Companion>& values, InsertMode mode = InsertMode::plain) const
        requires writable
    {
        c.insertAll(values, mode);
    }
    // Sets the given columns on the selected rows; the number of rows changed.
    qint64 update(Connection& c, const Companion& values) const
        requires writable
    {
        requireCondition("update");
        return c.update(m_query, values);
    }
    QList<Row> updateReturning(Connection& c, const Companion& values) const
        requires writable
    {
        requireCondition("update");
        return c.updateReturning(m_query, values);
    }
    // Deletes the selected rows; the number of rows deleted.
    qint64 remove(Connection& c) const
        requires writable
    {
        requireCondition("delete");
        return c.remove(m_query);
    }
    // Writes every column of the row over the stored row with the same key.
    void replace(Connection& c, const Row& row) const
        requires writable
    {
        c.replaceRow(row);
    }

    QFuture<qint64> insert(Companion values) const
        requires writable
    {
        return write([values = std::move(values)](const TableManager& m, Connection& c) { return m.insert(c, values); });
    }
    QFuture<std::optional<Row>> insertOrIgnore(Companion values) const
        requires writable
    {
        return write([values = std::move(values)](const TableManager& m, Connection& c) { return m.insertOrIgnore(c, values); });
    }
    QFuture<std::optional<Row>> upsert(Companion values) const
        requires writable
    {
        return write([values = std::move(values)](const TableManager& m, Connection& c) { return m.upsert(c, values); });
    }
    QFuture<void> insertAll(QList<Companion> values, InsertMode mode = InsertMode::plain) const
        requires writable
    {
        return write([values = std::move(values), mode](const TableManager& m, Connection& c) { m.insertAll(c, values, mode); });
    }
    QFuture<qint64> update(Companion values) const
        requires writable
    {
        return write([values = std::move(values)](const TableManager& m, Connection& c) { return m.update(c, values); });
    }
    QFuture<QList<Row>> updateReturning(Companion values) const
        requires writable
    {
        return write([values = std::move(values)](const TableManager& m, Connection& c) { return m.updateReturning(c, values); });
    }
    QFuture<qint64> remove() const
        requires writable
    {
        return write([](const TableManager& m, Connection& c) { return m.remove(c); });
    }
    QFuture<void> replace(Row row) const
        requires writable
    {
        return write([row = std::move(row)](const TableManager& m, Connection& c) { m.replace(c, row); });
    }
    // Narrowed to the row with that id (tables keyed by an integer id).
    TableManager byId(qint64 id) const
        requires requires(const Composer& f) { f.id == qint64(); }
    {
        return where([id](const Composer& f) { return f.id == id; });
    }
    // Deletes the row with that id.
    QFuture<qint64> removeById(qint64 id) const
        requires writable && requires(const Composer& f) { f.id == qint64(); }
    {
        return byId(id).remove();
    }

private:
    void requireCondition(const char* operation) const
    {
        if (!isNarrowed())
            detail::throwUnconditionedWrite(QLatin1String(operation), Table::def().name);
    }

    template <typename F>
    auto write(F body) const
    {
        return m_database->transaction([m = *this, body = std::move(body)](Connection& c) { return body(m, c); });
    }

    AppDatabase* m_database;
    Query<Table> m_query;
};

}  // namespace kaliro::store
