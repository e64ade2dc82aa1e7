#pragma once

#include "app/base/single_flight.h"
#include "app/base/single_shot_timer.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace kaliro::frame {

// When the access token is renewed: a minute before it expires (at once when that
// has passed), and again a while after a renewal that failed for a passing reason.
// One renewal at a time: a second request while one is under way joins it. UI thread.
class TokenRefresher {
public:
    static constexpr std::chrono::milliseconds kLeadTime{60 * 1000};
    static constexpr std::chrono::milliseconds kRetryWait{30 * 1000};
    using Clock = std::function<QDateTime()>;

    using Job = std::function<QFuture<void>()>;

    // `refresh` renews the token and handles its own outcome; `owner` owns this refresher.
    TokenRefresher(QObject* owner, Clock clock, std::unique_ptr<SingleShotTimer> timer, Job refresh);

    void scheduleFor(const QDateTime& expiresAt);
    void retryLater();
    void stop();
    QFuture<void> refreshNow();

private:
    Clock m_clock;
    std::unique_ptr<SingleShotTimer> m_timer;
    Job m_refresh;
    // Nothing runs once the owner, and so this refresher, is gone.
    SingleFlight m_running;
};

}  // namespace kaliro::frame
