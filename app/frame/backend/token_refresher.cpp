/*
 * Decides when a session is renewed and runs the renewal: the timer and direct callers both go
 * through refreshNow, which hands the job to `m_running`.
 */
#include "app/frame/backend/token_refresher.h"

#include <algorithm>

namespace kaliro::frame {

TokenRefresher::TokenRefresher(QObject* owner, Clock clock, std::unique_ptr<SingleShotTimer> timer, Job refresh)
    : m_clock(std::move(clock)), m_timer(std::move(timer)), m_refresh(std::move(refresh)), m_running(owner)
{
    m_timer->setOnTimeout([this] { refreshNow(); });
}

void TokenRefresher::scheduleFor(const QDateTime& expiresAt)
{
    const qint64 untilExpiry = m_clock().msecsTo(expiresAt);
    // An expiry already past, or nearer than the lead time, gives 0: renewal is due at once.
    m_timer->start(std::chrono::milliseconds(std::max<qint64>(0, untilExpiry - kLeadTime.count())));
}

void TokenRefresher::retryLater() { m_timer->start(kRetryWait); }

void TokenRefresher::stop() { m_timer->stop(); }

QFuture<void> TokenRefresher::refreshNow()
{
    m_timer->stop();
    return m_running.run(m_refresh);
}

}  // namespace kaliro::frame
