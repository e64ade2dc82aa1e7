/*
 * Shows the seconds left and lowers them from a one-second timer that is stopped before the end is
 * reported.
 */
#include "app/base/views/countdown_label.h"

namespace kaliro {

CountdownLabel::CountdownLabel(int seconds, std::function<void()> onFinished, QWidget* parent)
    : QLabel(parent), m_remaining(seconds), m_onFinished(std::move(onFinished))
{
    setTextFormat(Qt::PlainText);
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CountdownLabel::tick);
    m_timer.start();
    showRemaining();
}

void CountdownLabel::tick()
{
    // Ticks after the end do nothing, so `onFinished` runs once.
    if (!m_timer.isActive())
        return;
    // Starting at 2, the label shows 2s, 1s and 0s, and the third tick finishes.
    if (m_remaining < 1) {
        m_timer.stop();
        if (m_onFinished)
            m_onFinished();
        return;
    }
    --m_remaining;
    showRemaining();
}

void CountdownLabel::showRemaining() { setText(QStringLiteral("%1s").arg(m_remaining)); }

}  // namespace kaliro
