#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kaliro::store {

// The one thread on which the store's connection lives. Jobs run one at a time in
// the order they were posted, so a job (a whole transaction) is never interleaved
// with another caller's statements.
class StoreWorker {
public:
    StoreWorker();
    ~StoreWorker() { stop(); }
    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;

    // A job must not throw; the database's wrappers catch for it. Jobs posted by a
    // running job during stop() still run; later ones never do.
    void post(std::function<void()> job);
    // Runs the queue to its end and joins the thread. Idempotent.
    void stop();

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace kaliro::store
