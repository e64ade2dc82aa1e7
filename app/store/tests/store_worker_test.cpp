#include "app/store/store_worker.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kaliro::store::testing {
namespace {

using namespace std::chrono_literals;

// What the worker ran, in order: each job by its number and each idle step as "idle".
class WorkerEvents {
public:
    void add(const QString& event)
    {
        std::lock_guard lock(m_mutex);
        m_events << event;
        m_changed.notify_all();
    }
    // Waits (at most 5 s) until `count` events are there; gives back all there are then.
    QStringList waitFor(qsizetype count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, 5s, [&] { return m_events.size() >= count; });
        return m_events;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_events;
};

// Each job posts the next, so the queue is never empty between them.
void postChain(StoreWorker& worker, WorkerEvents& events, int from, int to)
{
    worker.post([&worker, &events, from, to] {
        events.add(QString::number(from));
        if (from < to)
            postChain(worker, events, from + 1, to);
    });
}

TEST(StoreWorkerTest, RunsItsIdleStepOnceAfterEachQuietSpell)
{
    WorkerEvents events;
    StoreWorker worker([&events] { events.add(QStringLiteral("idle")); }, 50ms);
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(events.waitFor(0).isEmpty()) << "a worker that ran nothing has nothing to give back";

    postChain(worker, events, 1, 4);
    EXPECT_EQ(events.waitFor(5), (QStringList{"1", "2", "3", "4", "idle"}));
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(events.waitFor(5).size(), 5) << "one idle step per quiet spell";

    postChain(worker, events, 5, 5);
    EXPECT_EQ(events.waitFor(7).mid(5), (QStringList{"5", "idle"}));
    worker.stop();
}

}  // namespace
}  // namespace kaliro::store::testing
