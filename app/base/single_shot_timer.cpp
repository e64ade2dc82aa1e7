#include "app/base/single_shot_timer.h"

namespace kaliro {

QtSingleShotTimer::QtSingleShotTimer()
{
    m_timer.setSingleShot(true);
    // A coarse timer may end a wait up to 5 % early; these waits are minimums (a
    // tick of test results, a throttle's window, a pause before a restart).
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        if (m_onTimeout)
            m_onTimeout();
    });
}

void QtSingleShotTimer::setOnTimeout(std::function<void()> onTimeout) { m_onTimeout = std::move(onTimeout); }
void QtSingleShotTimer::start(std::chrono::milliseconds wait) { m_timer.start(wait); }
void QtSingleShotTimer::stop() { m_timer.stop(); }
bool QtSingleShotTimer::isActive() const { return m_timer.isActive(); }

}  // namespace kaliro
