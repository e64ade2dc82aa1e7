#pragma once

#include "app/store/busy_retry.h"
#include "app/store/integrity_check.h"
#include "app/store/query.h"
#include "app/store/row_reader.h"
#include "app/store/store_error.h"
#include "app/store/table_change.h"

#include <QHash>
#include <QVarLengthArray>

#include <array>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kaliro::store {

// What a read that keeps the rows it can read gives: those rows, and the ones left out.
template <typename Row>
struct ReadableRows {
    QList<Row> rows;
    std::vector<StoredMessages::Unreadable> unreadable;
};

// How an insert meets a row with the same primary key.
enum class InsertMode {
    plain,    // fails with the constraint error
    ignore,   // keeps the stored row, writes nothing
    replace,  // deletes the stored row and writes the new one
    upsert,   // overwrites the given columns, keeps the others
};

// The store's one connection, used only on the store's worker thread (the bodies
// given to AppDatabase run with it). Every value set is checked before a statement
// is built; statements are prepared once and cached; every write records the
// tables it changed, which the database reports to the watches after the job.
class Connection {
public:
    // Takes ownership. A transaction's start and commit that meet another connection's
    // lock are retried for `busyRetryLimit` (busy_retry.h).
    explicit Connection(sqlite3* handle, std::chrono::milliseconds busyRetryLimit = kBusyRetryLimit);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return m_handle; }

    // Raw statements, for what the typed operations do not cover.
    void execute(const QString& sql, const QList<SqlValue>& arguments = {});
    void query(const QString& sql, const QList<SqlValue>& arguments, const std::function<void(sqlite3_stmt*)>& onRow);
    qint64 changes() const;

    template <StoreTable T>
    QList<typename T::Row> select(const Query<T>& query)
    {
        QList<typename T::Row> rows;
        StoredMessages messages(&m_readableMessages);
        this->query(query.spec().selectSql(), query.spec().selectArguments(),
                    [&](sqlite3_stmt* statement) { readRowInto(rows.emplace_back(), statement, &messages); });
        messages.checkAll();
        return rows;
    }
    // The same read, keeping the rows it can read: a row whose message column does not
    // parse is left out and named in `unreadable`, the rows around it are returned.
    template <StoreTable T>
    ReadableRows<typename T::Row> selectReadable(const Query<T>& query)
    {
        ReadableRows<typename T::Row> read;
        StoredMessages messages(&m_readableMessages);
        this->query(query.spec().selectSql(), query.spec().selectArguments(), [&](sqlite3_stmt* statement) {
            messages.startRow(read.rows.size());
            readRowInto(read.rows.emplace_back(), statement, &messages);
        });
        read.unreadable = messages.checkEach();
        if (read.unreadable.empty())
            return read;
        // One pass however many rows go (they are in read order; a row may be named twice).
        QList<typename T::Row> kept;
        kept.reserve(read.rows.size() - qsizetype(read.unreadable.size()));
        auto next = read.unreadable.begin();
        for (qsizetype row = 0; row < read.rows.size(); ++row) {
            if (next != read.unreadable.end() && next->row == row) {
                while (next != read.unreadable.end() && next->row == row)
                    ++next;
                continue;
            }
            kept.push_back(std::move(read.rows[row]));
        }
        read.rows = std::move(kept);
        return read;
    }
    // Exactly one row (DISTINCT); fails for none or several.
    template <StoreTable T>
    typename T::Row selectOne(const Query<T>& query)
    {
        std::optional<typename T::Row> row = selectOneOrNone(query);
        if (!row)
            throw StoreError(QStringLiteral("No row of %1 matches").arg(T::def().name));
        return std::move(*row);
    }
    // None or one row (DISTINCT); fails for several.
    template <StoreTable T>
    std::optional<typename T::Row> selectOneOrNone(const Query<T>& query)
    {
        const QList<typename T::Row> rows = select(query.distinct().limit(2));
        if (rows.size() > 1)
            throw StoreError(QStringLiteral("More than one row of %1 matches").arg(T::def().name));
        if (rows.isEmpty())
            return std::nullopt;
        return rows.front();
    }

    // The rowid of the written row; 0 when `ignore` kept the stored row.
    template <StoreCompanion C>
    qint64 insert(const C& values, InsertMode mode = InsertMode::plain)
    {
        return insertMap(CompanionTraits<C>::Table::def(), checkedColumnMap(values, true), mode, nullptr, nullptr);
    }
    // Every value set in list order, in one transaction (a savepoint inside one); each
    // is checked before the first statement runs. `ignore` skips the ones that clash.
    // One statement serves every value set that gives the same columns as the one
    // before it, its values bound by position; the table's change is reported once.
    template <StoreCompanion C>
    void insertAll(const QList<C>& values, InsertMode mode = InsertMode::plain)
    {
        const TableDef& table = CompanionTraits<C>::Table::def();
        // A companion holds null only in a column of a nullable kind, which the table
        // declares nullable: its check comes down to the required columns it gives.
        const quint64 required = requiredColumns(table);
        std::vector<GivenColumns> given;
        given.reserve(std::size_t(values.size()));
        for (const C& v : values) {
            GivenColumnsVisitor visitor;
            visitColumns(visitor, v);
            if ((required & ~visitor.given.columns) != 0)
                (void)checkedColumnMap(v, true);  // throws the check's text, which names the value set
            given.push_back(visitor.given);
        }
        if (values.isEmpty())
            return;
        transaction([&] {
            InsertBatch batch(*this, table, mode);
            for (qsizetype i = 0; i < values.size(); ++i) {
                batch.start(given[std::size_t(i)]);
                BatchBinder binder{batch};
                visitColumns(binder, values[i]);
                batch.step();
            }
            reportInsert(table, mode);
        });
    }
    // The written row as stored (defaults filled in); none when `ignore` kept the stored row.
    template <StoreCompanion C>
    std::optional<typename CompanionTraits<C>::Table::Row> insertReturning(const C& values, InsertMode mode = InsertMode::plain)
    {
        using Row = typename CompanionTraits<C>::Table::Row;
        const ColumnMap map = checkedColumnMap(values, true);
        std::optional<Row> written;
        const std::function<void(sqlite3_stmt*)> read = [&](sqlite3_stmt* statement) { written = readRow<Row>(statement); };
        insertMap(CompanionTraits<C>::Table::def(), map, mode, nullptr, &read);
        return written;
    }
    // Inserts `values`; on a primary-key conflict sets the present columns of `onConflict` instead.
    template <StoreCompanion C>
    qint64 upsert(const C& values, const C& onConflict)
    {
        const ColumnMap insert = checkedColumnMap(values, true);
        const ColumnMap update = checkedColumnMap(onConflict, false);
        return insertMap(CompanionTraits<C>::Table::def(), insert, InsertMode::upsert, &update, nullptr);
    }
    // Writes every column of the row (nulls as NULL) over the row with the same key.
    template <StoreRow R>
    void replaceRow(const R& row)
    {
        insertMap(RowTraits<R>::Table::def(), checkedColumnMap(row, true, false), InsertMode::replace, nullptr, nullptr);
    }

    // Sets the present columns on every row the query selects; the number of rows changed.
    template <StoreTable T>
    qint64 update(const Query<T>& filter, const typename T::Companion& values)
    {
        return updateMap(filter.spec(), checkedColumnMap(values, false), nullptr);
    }
    // Columns its caller formed as a column map and checked (checkedColumnMap), for one
    // that serializes large values before they reach the store's worker.
    template <StoreTable T>
    qint64 updateColumns(const Query<T>& filter, const ColumnMap& checkedValues)
    {
        return updateMap(filter.spec(), checkedValues, nullptr);
    }
    template <StoreTable T>
    QList<typename T::Row> updateReturning(const Query<T>& filter, const typename T::Companion& values)
    {
        const ColumnMap map = checkedColumnMap(values, false);
        QList<typename T::Row> rows;
        StoredMessages messages(&m_readableMessages);
        const std::function<void(sqlite3_stmt*)> read = [&](sqlite3_stmt* statement) {
            readRowInto(rows.emplace_back(), statement, &messages);
        };
        updateMap(filter.spec(), map, &read);
        messages.checkAll();
        return rows;
    }
    // Deletes the rows the query selects; the number of rows deleted.
    template <StoreTable T>
    qint64 remove(const Query<T>& filter)
    {
        return removeWhere(filter.spec());
    }

    // Runs `body` in a write transaction (BEGIN IMMEDIATE, so a lock that the core
    // holds is waited for, and retried before the body runs), or in a savepoint when
    // one is open already. Commits when the body returns (a busy COMMIT is retried with
    // the transaction still open), rolls back when it throws.
    template <typename F>
    std::invoke_result_t<F&> transaction(F&& body)
    {
        return inTransaction(false, body);
    }
    // Runs `body` in a read transaction: one consistent state of the file; writes
    // inside it are refused (a deferred transaction that starts writing later could
    // only fail, not wait, when the core holds the lock). The shared lock is taken,
    // and retried while busy, before the body runs: a body is never run twice.
    template <typename F>
    std::invoke_result_t<F&> readTransaction(F&& body)
    {
        return inTransaction(true, body);
    }
    bool isInTransaction() const { return m_depth > 0; }

    void reportChange(const TableChange& change) { m_changes.insert(change); }
    QSet<TableChange> takeChanges() { return std::exchange(m_changes, {}); }

private:
    template <typename F>
    std::invoke_result_t<F&> inTransaction(bool readOnly, F& body)
    {
        begin(readOnly);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                body();
                commit();
            } else {
                auto result = body();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }
    void begin(bool readOnly);
    void commit();
    void rollback();
    void requireWritable() const;

    [[noreturn]] void fail() const;
    // Stable addresses: a QByteArray keeps its bytes where they are when it moves.
    using BoundTexts = QVarLengthArray<QByteArray, 16>;
    void bind(sqlite3_stmt* statement, const QList<SqlValue>& arguments, BoundTexts& texts);
    void run(const QString& sql, const QList<SqlValue>& arguments, const std::function<void(sqlite3_stmt*)>* onRow);

    // The columns a companion gives (bit i: column i of its table) and its rowid.
    struct GivenColumns {
        quint64 columns = 0;
        bool rowid = false;
        bool operator==(const GivenColumns&) const = default;
    };
    struct GivenColumnsVisitor {
        GivenColumns given;
        template <typename Kind>
        void column(int index, const ColumnValue<typename Kind::Value>& value)
        {
            if (value.present())
                given.columns |= quint64(1) << index;
        }
        void rowid(const ColumnValue<qint64>& value) { given.rowid = value.present(); }
    };
    static quint64 requiredColumns(const TableDef& table);

    // The insert statement of a batch, prepared again only when a value set gives other
    // columns than the one before; values are bound by position and a binding that
    // equals the last row's stays (SQLite keeps bindings across a reset).
    class InsertBatch {
    public:
        InsertBatch(Connection& connection, const TableDef& table, InsertMode mode);
        ~InsertBatch();
        InsertBatch(const InsertBatch&) = delete;
        InsertBatch& operator=(const InsertBatch&) = delete;
        void start(const GivenColumns& given);
        void bind(int column, SqlValue value) { bindAt(m_parameter[std::size_t(column)], std::move(value)); }
        void bindRowid(qint64 rowid) { bindAt(m_rowidParameter, rowid); }
        void step();

    private:
        void bindAt(int parameter, SqlValue value);

        Connection& m_connection;
        const TableDef& m_table;
        InsertMode m_mode;
        std::optional<GivenColumns> m_given;
        sqlite3_stmt* m_statement = nullptr;
        std::array<int, kMaxTableColumns> m_parameter{};
        int m_rowidParameter = 0;
        // What each parameter is bound to (index 0 unused), and a text's UTF-8 bytes,
        // which SQLite reads in place.
        std::array<std::optional<SqlValue>, kMaxTableColumns + 2> m_bound;
        std::array<QByteArray, kMaxTableColumns + 2> m_utf8;
    };
    struct BatchBinder {
        InsertBatch& batch;
        template <typename Kind>
        void column(int index, const ColumnValue<typename Kind::Value>& value)
        {
            if (value.present())
                batch.bind(index, Kind::bind(value.value()));
        }
        void rowid(const ColumnValue<qint64>& value)
        {
            if (value.present())
                batch.bindRowid(value.value());
        }
    };
    void reportInsert(const TableDef& table, InsertMode mode);

public:
    // Inserts value sets of one table one after the other, as insert would, on one
    // prepared statement for as long as they give the same columns, and hands back each
    // new rowid (which insertAll does not). The table's change is reported once.
    class Inserter {
    public:
        Inserter(Connection& connection, const TableDef& table, InsertMode mode = InsertMode::plain);
        // The new row's rowid; 0 when `ignore` kept the stored row.
        template <StoreCompanion C>
        qint64 insert(const C& values)
        {
            GivenColumnsVisitor visitor;
            visitColumns(visitor, values);
            if ((m_required & ~visitor.given.columns) != 0)
                (void)checkedColumnMap(values, true);  // throws the check's text
            m_batch.start(visitor.given);
            BatchBinder binder{m_batch};
            visitColumns(binder, values);
            return stepped();
        }

    private:
        qint64 stepped();

        Connection& m_connection;
        InsertBatch m_batch;
        quint64 m_required;
    };

private:

    // What the text of a typed write depends on, besides the filter of an update.
    struct StatementShape {
        enum class Part { insert, updateSet, returnedColumns };
        const TableDef* table = nullptr;
        Part part = Part::insert;
        InsertMode mode = InsertMode::plain;
        quint64 columns = 0;  // bit i: column i of the table is given
        bool rowid = false;
        bool returning = false;         // insert: the written row, not only its rowid
        bool conflictGiven = false;     // upsert: the columns to set are given apart
        quint64 conflictColumns = 0;
        bool conflictRowid = false;
        bool operator==(const StatementShape&) const = default;
        friend size_t qHash(const StatementShape& s, size_t seed = 0)
        {
            return qHashMulti(seed, s.table, int(s.part), int(s.mode), s.columns, s.rowid, s.returning, s.conflictGiven,
                              s.conflictColumns, s.conflictRowid);
        }
    };
    // The text of a shape, formed once per connection (the statement cache is keyed by it).
    QString statementText(const StatementShape& shape);

    qint64 insertMap(const TableDef& table, const ColumnMap& values, InsertMode mode, const ColumnMap* onConflict,
                     const std::function<void(sqlite3_stmt*)>* onReturnedRow);
    qint64 updateMap(const SelectSpec& filter, const ColumnMap& values, const std::function<void(sqlite3_stmt*)>* onReturnedRow);
    qint64 removeWhere(const SelectSpec& filter);

    sqlite3* m_handle;
    std::chrono::milliseconds m_busyRetryLimit;
    QHash<QString, sqlite3_stmt*> m_statements;
    QHash<StatementShape, QString> m_texts;
    int m_running = 0;  // statements stepping right now (a row callback may run another)
    int m_depth = 0;
    bool m_readOnly = false;
    QSet<TableChange> m_changes;
    QSet<TableChange> m_changesBeforeTransaction;
    ReadableMessages m_readableMessages;
};

// The error of the connection's last failed call, with its extended result code.
StoreError sqliteError(sqlite3* handle);
StoreError sqliteError(int code, const QString& message);

}  // namespace kaliro::store
