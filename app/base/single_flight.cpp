#include "app/base/single_flight.h"

#include "app/base/futures.h"

namespace kaliro {

QFuture<void> SingleFlight::run(const Job& job)
{
    if (const auto underWay = join())
        return *underWay;
    auto running = std::make_shared<SharedResult<void>>();
    m_running = running;
    const auto settle = [this, running](std::exception_ptr error) {
        if (m_running == running)
            m_running.reset();
        if (error)
            running->fail(error);
        else
            running->succeed();
    };
    try {
        // Continued on the application, guarded by the context: a context that goes
        // first must not take the continuation with it (Qt aborts then).
        whenFinished(job(), m_context, [settle](Outcome<void> done) { settle(done.error); });
    } catch (...) {
        settle(std::current_exception());
    }
    return running->future();
}

}  // namespace kaliro
