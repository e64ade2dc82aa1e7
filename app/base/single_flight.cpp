#include "app/base/single_flight.h"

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
        job().then(m_context, [settle](QFuture<void> done) {
            try {
                done.waitForFinished();
                settle(nullptr);
            } catch (...) {
                settle(std::current_exception());
            }
        });
    } catch (...) {
        settle(std::current_exception());
    }
    return running->future();
}

}  // namespace kaliro
