/*
 * Sends queued calls one after another: enqueue() appends a job, and pump() runs the front one and
 * calls itself again once that has finished. m_busy marks a call in flight, and m_run tells the
 * runs apart.
 */
#include "app/core_control/controller/client_service_queue.h"

namespace kaliro::core_control {

QFuture<void> ClientServiceQueue::enqueue(ClientCallStart start)
{
    Completer<void> done;
    m_waiting.push_back(Job{[this, done, start = std::move(start)] {
                                Completer<void> replied;
                                whenFinished(m_connection.call(start), this, [done, replied](Outcome<void> outcome) {
                                    // The caller's future takes the real outcome, while `replied`
                                    // succeeds either way, so a failed call does not hold up the
                                    // next.
                                    done.settle(std::move(outcome));
                                    replied.succeed();
                                });
                                return replied.future();
                            },
                            [done](std::exception_ptr error) { done.fail(error); }});
    pump();
    return done.future();
}

void ClientServiceQueue::reset()
{
    ++m_run;
    m_busy = false;
    m_connection.reset();
    std::deque<Job> abandoned;
    // Emptied before the callers are failed, so a call queued from a failure handler joins the new
    // run.
    abandoned.swap(m_waiting);
    for (Job& job : abandoned)
        job.abandon(std::make_exception_ptr(CoreRunEnded()));
}

void ClientServiceQueue::pump()
{
    if (m_busy || m_waiting.empty())
        return;
    m_busy = true;
    Job job = std::move(m_waiting.front());
    m_waiting.pop_front();
    const quint64 run = m_run;
    whenFinished(job.run(), this, [this, run](Outcome<void>) {
        // A reply from before reset() must not clear m_busy, which may by now belong to a call of
        // the new run.
        if (run != m_run)
            return;
        m_busy = false;
        pump();
    });
}

}  // namespace kaliro::core_control
