#include "app/store/store_worker.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kaliro::store {

namespace {

// Rows are built on this thread and freed on the UI thread. glibc gives the worker an
// allocation arena of its own and hands that arena's free top back to the system as
// soon as it passes the trim threshold (128 KiB), so every read of a large node list
// page-faulted its memory in anew: six times the cost of the read itself. Freed memory
// is kept for reuse up to 64 MiB, and blocks up to 32 MiB (a large read's row list and
// configuration bytes) come from the arena rather than from mappings of their own,
// which were unmapped at each free: with 32 MiB kept and such mappings a read of
// 50,000 nodes took 20 times the CPU of a plain SQLite read, instead of twice.
void keepFreedRowMemory()
{
#if defined(__GLIBC__)
    static const bool once = [] {
        return mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024) == 1 && mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024) == 1;
    }();
    (void)once;
#endif
}

// What the reads keep for reuse is handed back once the store has been quiet for a
// while: a burst of reads keeps its memory, an idle window does not hold it.
void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

StoreWorker::StoreWorker(std::function<void()> whenIdle, std::chrono::milliseconds idleAfter)
    : m_whenIdle(std::move(whenIdle)), m_idleAfter(idleAfter), m_thread([this] { loop(); })
{
    keepFreedRowMemory();
}

void StoreWorker::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void StoreWorker::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void StoreWorker::loop()
{
    bool idleJobDue = false;
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            const auto woken = [this] { return m_stopping || !m_jobs.empty(); };
            if (idleJobDue && !m_wake.wait_for(lock, m_idleAfter, woken)) {
                idleJobDue = false;
                lock.unlock();
                if (m_whenIdle)
                    m_whenIdle();
                giveBackFreedMemory();
                continue;
            }
            m_wake.wait(lock, woken);
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
        idleJobDue = true;
    }
}

}  // namespace kaliro::store
