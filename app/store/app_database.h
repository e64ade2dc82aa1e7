#pragma once

#include "app/store/connection.h"
#include "app/store/database_opener.h"
#include "app/store/watch.h"

#include <QFuture>
#include <QPromise>
#include <QSet>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace kaliro::store {

class StoreWorker;

namespace detail {
struct WatchEntry {
    QSet<QString> tables;
    std::function<void(Connection&)> rerun;
    std::function<void(std::exception_ptr)> fail;
    std::atomic<bool> queued{false};
};
}  // namespace detail

// The store's one object. It owns the worker thread and the one connection, opened
// at the first job (see DatabaseOpener). Every operation returns a QFuture at once
// and runs on the worker; continue it with `flow` or `whenFinished` to get back to
// the UI thread (a Qt continuation attached while the worker finishes the future can
// run twice). Bodies given to run/read/transaction run on the worker with the
// connection: they must capture by value and touch no UI state.
//
// Every job is exclusive: no statement of another caller lands between the
// statements of one body. The tables that a job changed are reported (widened by the
// cascades) to the watches after the job, and only if its transaction committed.
class AppDatabase {
public:
    explicit AppDatabase(OpenHooks hooks);
    // A database whose every operation fails with "Database not available": what the
    // application gets when the real one could not be created.
    static std::unique_ptr<AppDatabase> unavailable();
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    // The body's statements run without a transaction of their own (each one commits).
    template <typename F>
    auto run(F body)
    {
        return submit(std::move(body), [](Connection& c, F& f) { return f(c); });
    }
    // The body runs in a read transaction: one consistent state of the file. It must
    // not write (the first job of a process may run before the file is writable).
    template <typename F>
    auto read(F body)
    {
        return submit(
            std::move(body), [](Connection& c, F& f) { return c.readTransaction([&] { return f(c); }); }, JobAccess::reads);
    }
    // The body runs in a write transaction begun with BEGIN IMMEDIATE; it commits when
    // the body returns and rolls back when the body throws.
    template <typename F>
    auto transaction(F body)
    {
        return submit(std::move(body), [](Connection& c, F& f) { return c.transaction([&] { return f(c); }); });
    }

    // One-statement conveniences.
    template <StoreTable T>
    QFuture<QList<typename T::Row>> select(Query<T> query)
    {
        return submit(
            std::move(query), [](Connection& c, Query<T>& q) { return c.select(q); }, JobAccess::reads);
    }
    template <StoreTable T>
    QFuture<typename T::Row> selectOne(Query<T> query)
    {
        return read([query = std::move(query)](Connection& c) { return c.selectOne(query); });
    }
    template <StoreTable T>
    QFuture<std::optional<typename T::Row>> selectOneOrNone(Query<T> query)
    {
        return read([query = std::move(query)](Connection& c) { return c.selectOneOrNone(query); });
    }
    template <StoreCompanion C>
    QFuture<qint64> insert(C values, InsertMode mode = InsertMode::plain)
    {
        return transaction([values = std::move(values), mode](Connection& c) { return c.insert(values, mode); });
    }
    template <StoreCompanion C>
    auto insertReturning(C values, InsertMode mode = InsertMode::plain)
    {
        return transaction([values = std::move(values), mode](Connection& c) { return c.insertReturning(values, mode); });
    }
    template <StoreTable T>
    QFuture<qint64> update(Query<T> filter, typename T::Companion values)
    {
        return transaction([filter = std::move(filter), values = std::move(values)](Connection& c) { return c.update(filter, values); });
    }
    template <StoreTable T>
    QFuture<QList<typename T::Row>> updateReturning(Query<T> filter, typename T::Companion values)
    {
        return transaction(
            [filter = std::move(filter), values = std::move(values)](Connection& c) { return c.updateReturning(filter, values); });
    }
    template <StoreTable T>
    QFuture<qint64> remove(Query<T> filter)
    {
        return transaction([filter = std::move(filter)](Connection& c) { return c.remove(filter); });
    }

    // Re-runs `query` (on the worker) whenever one of `tables` is reported changed.
    template <typename R, typename F>
    Watch<R> watch(QSet<QString> tables, F query)
    {
        ReplayStream<WatchResult<R>> stream;
        auto entry = std::make_shared<detail::WatchEntry>();
        entry->tables = std::move(tables);
        entry->rerun = [stream, query = std::move(query)](Connection& c) mutable {
            stream.publish(WatchResult<R>{c.readTransaction([&] { return QList<R>(query(c)); }), std::nullopt});
        };
        entry->fail = [stream](std::exception_ptr error) mutable { stream.publish(WatchResult<R>{{}, toStoreError(error)}); };
        addWatch(entry);
        return Watch<R>(entry, stream);
    }
    // Watches the rows of a query over one table (joined tables count as read).
    template <StoreTable T>
    Watch<typename T::Row> watch(Query<T> query)
    {
        QSet<QString> tables{T::def().name};
        for (const SelectSpec::Join& join : query.spec().joins)
            tables.insert(join.table);
        return watch<typename T::Row>(tables, [query = std::move(query)](Connection& c) { return c.select(query); });
    }

    // Reports changes made outside the store's own writes (the core writes the same
    // file through its own connection): the watches of these tables, and of the
    // tables the cascades reach, re-run. Callable from any thread.
    void notifyUpdates(const QSet<TableChange>& changes);

private:
    struct Unavailable {};
    explicit AppDatabase(Unavailable);

    template <typename F, typename Invoke>
    auto submit(F body, Invoke invoke, JobAccess access = JobAccess::mayWrite)
    {
        using R = std::invoke_result_t<Invoke&, Connection&, F&>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post(
            [promise, body = std::move(body), invoke](Connection& c) mutable {
                if constexpr (std::is_void_v<R>) {
                    invoke(c, body);
                } else {
                    promise->addResult(invoke(c, body));
                }
                promise->finish();
            },
            [promise](std::exception_ptr error) {
                promise->setException(error);
                promise->finish();
            },
            access);
        return future;
    }

    static StoreError toStoreError(std::exception_ptr error);
    void post(std::function<void(Connection&)> job, std::function<void(std::exception_ptr)> fail, JobAccess access);
    Connection& connection(JobAccess access);
    void completeOpen();
    void releaseCachedPages();
    void addWatch(const std::shared_ptr<detail::WatchEntry>& entry);
    void schedule(const std::shared_ptr<detail::WatchEntry>& entry);

    bool m_available = true;
    DatabaseOpener m_opener;
    // Touched only on the worker thread.
    std::unique_ptr<Connection> m_connection;
    // Opened for a first job that only reads: the check and the open's writes follow it.
    bool m_openCompletionPending = false;
    std::optional<StoreError> m_refusal;

    std::mutex m_watchMutex;
    std::vector<std::weak_ptr<detail::WatchEntry>> m_watches;

    // Last: stopped (its queue run to the end) before anything above goes.
    std::unique_ptr<StoreWorker> m_worker;
};

}  // namespace kaliro::store
