#include "app/store/app_database.h"

#include "app/base/localization.h"
#include "app/store/store_worker.h"

#include <sqlite3.h>

namespace kaliro::store {

AppDatabase::AppDatabase(OpenHooks hooks)
    : m_opener(std::move(hooks)), m_worker(std::make_unique<StoreWorker>([this] { releaseCachedPages(); }))
{
}

AppDatabase::AppDatabase(Unavailable) : m_available(false), m_opener(OpenHooks{}), m_worker(std::make_unique<StoreWorker>()) {}

std::unique_ptr<AppDatabase> AppDatabase::unavailable() { return std::unique_ptr<AppDatabase>(new AppDatabase(Unavailable{})); }

AppDatabase::~AppDatabase()
{
    // Runs the queued jobs to the end while the connection (and the worker, which a
    // job may post to) still exist.
    m_worker->stop();
}

StoreError AppDatabase::toStoreError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StoreError& e) {
        return e;
    } catch (const std::exception& e) {
        return StoreError(QString::fromUtf8(e.what()));
    } catch (...) {
        return StoreError(QStringLiteral("Unknown error"));
    }
}

Connection& AppDatabase::connection(JobAccess access)
{
    if (!m_available)
        throw StoreError(tr2(QStringLiteral("Database not available"), QStringLiteral("数据库不可用")));
    if (m_refusal)
        throw *m_refusal;
    if (!m_connection) {
        // A file that cannot be opened fails this job; the next one tries again.
        OpenResult result = m_opener.open(access);
        if (result.refusal) {
            m_refusal = result.refusal;
            throw *m_refusal;
        }
        m_connection = std::move(result.connection);
        m_openCompletionPending = result.completionPending;
    }
    return *m_connection;
}

void AppDatabase::completeOpen()
{
    if (!m_openCompletionPending)
        return;
    m_openCompletionPending = false;
    try {
        if (std::optional<StoreError> refusal = m_opener.completeOpen(*m_connection)) {
            m_refusal = refusal;
            m_connection.reset();
        }
    } catch (const StoreError&) {
        // Logged by the opener; the next job opens the file again.
        m_connection.reset();
    }
}

// The open's check and the first read leave up to 2 MB of the file's pages in the
// connection's cache; an idle store gives them back (the next read takes them from the
// operating system's file cache).
void AppDatabase::releaseCachedPages()
{
    if (m_connection)
        sqlite3_db_release_memory(m_connection->handle());
}

void AppDatabase::post(std::function<void(Connection&)> job, std::function<void(std::exception_ptr)> fail, JobAccess access)
{
    m_worker->post([this, job = std::move(job), fail = std::move(fail), access] {
        Connection* c = nullptr;
        try {
            c = &connection(access);
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        try {
            job(*c);
        } catch (...) {
            fail(std::current_exception());
        }
        notifyUpdates(c->takeChanges());
        // After the first job's answer, before any other job.
        completeOpen();
    });
}

void AppDatabase::addWatch(const std::shared_ptr<detail::WatchEntry>& entry)
{
    {
        std::lock_guard lock(m_watchMutex);
        m_watches.push_back(entry);
    }
    schedule(entry);
}

void AppDatabase::schedule(const std::shared_ptr<detail::WatchEntry>& entry)
{
    // At most one re-run waits per watch: changes that arrive meanwhile are seen by it.
    if (entry->queued.exchange(true))
        return;
    std::weak_ptr<detail::WatchEntry> weak = entry;
    post(
        [weak](Connection& c) {
            if (auto live = weak.lock()) {
                live->queued = false;
                live->rerun(c);
            }
        },
        [weak](std::exception_ptr error) {
            if (auto live = weak.lock()) {
                live->queued = false;
                live->fail(error);
            }
        },
        JobAccess::reads);
}

void AppDatabase::notifyUpdates(const QSet<TableChange>& changes)
{
    if (changes.isEmpty())
        return;
    QSet<QString> tables;
    for (const TableChange& change : widenChanges(changes))
        tables.insert(change.table);
    std::vector<std::shared_ptr<detail::WatchEntry>> due;
    {
        std::lock_guard lock(m_watchMutex);
        std::erase_if(m_watches, [](const std::weak_ptr<detail::WatchEntry>& w) { return w.expired(); });
        for (const auto& weak : m_watches)
            if (auto entry = weak.lock(); entry && entry->tables.intersects(tables))
                due.push_back(entry);
    }
    for (const auto& entry : due)
        schedule(entry);
}

}  // namespace kaliro::store
