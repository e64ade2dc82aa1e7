#include "app/frame/backend/token_refresher.h"

#include "app/base/futures.h"

#include <algorithm>

namespace kaliro::frame {

TokenRefresher::TokenRefresher(QObject* owner, Clock clock, std::unique_ptr<SingleShotTimer> timer, Job refresh)
    : m_owner(owner), m_clock(std::move(clock)), m_timer(std::move(timer)), m_refresh(std::move(refresh))
{
    m_timer->setOnTimeout([this] { refreshNow(); });
}

void TokenRefresher::scheduleFor(const QDateTime& expiresAt)
{
    const qint64 untilExpiry = m_clock().msecsTo(expiresAt);
    m_timer->start(std::chrono::milliseconds(std::max<qint64>(0, untilExpiry - kLeadTime.count())));
}

void TokenRefresher::retryLater() { m_timer->start(kRetryWait); }

void TokenRefresher::stop() { m_timer->stop(); }

QFuture<void> TokenRefresher::refreshNow()
{
    m_timer->stop();
    if (m_running)
        return m_running->future();
    auto running = std::make_shared<SharedResult<void>>();
    m_running = running;
    QFuture<void> renewed;
    try {
        renewed = m_refresh();
    } catch (...) {
        renewed = failedFuture(std::current_exception());
    }
    // Nothing runs once the owner, and so this refresher, is gone.
    whenFinished(renewed, m_owner, [this, running](Outcome<void> done) {
        if (m_running == running)
            m_running.reset();
        if (done.ok())
            running->succeed();
        else
            running->fail(done.error);
    });
    return running->future();
}

}  // namespace kaliro::frame
