#include "app/store/store_worker.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kaliro::store {

namespace {

// Rows are built on this thread and freed on the UI thread. glibc gives the worker an
// allocation arena of its own and hands that arena's free top back to the system as
// soon as it passes the trim threshold (128 KiB), so every read of a large node list
// page-faulted its memory in anew: six times the cost of the read itself. Keeping up
// to 32 MiB of freed memory for reuse removes that cost.
void keepFreedRowMemory()
{
#if defined(__GLIBC__)
    static const bool once = [] { return mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024) == 1; }();
    (void)once;
#endif
}

}  // namespace

StoreWorker::StoreWorker() : m_thread([this] { loop(); }) { keepFreedRowMemory(); }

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
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

}  // namespace kaliro::store
