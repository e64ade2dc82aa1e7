#pragma once

#include <chrono>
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
    // Once no job has come for `idleAfter` since the last one ran, the thread runs
    // `whenIdle` (if given) and hands the heap memory freed meanwhile back to the
    // system: once per quiet spell, never while jobs keep coming.
    explicit StoreWorker(std::function<void()> whenIdle = {}, std::chrono::milliseconds idleAfter = std::chrono::seconds(2));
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
    const std::function<void()> m_whenIdle;
    const std::chrono::milliseconds m_idleAfter;
    std::thread m_thread;
};

}  // namespace kaliro::store
