#include "app/base/single_shot_timer.h"

namespace kaliro {

QtSingleShotTimer::QtSingleShotTimer()
{
    m_timer.setSingleShot(true);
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
