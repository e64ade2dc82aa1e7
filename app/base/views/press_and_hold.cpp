/*
 * Filters the widget's events around a single-shot timer: a left press starts it, and a drag, a
 * release or hiding the widget stops it. If it runs out, m_fired remembers that until the release,
 * which is then swallowed.
 */
#include "app/base/views/press_and_hold.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace kaliro {

PressAndHold::PressAndHold(QWidget* widget, std::function<void(QPoint)> held) : QObject(widget), m_widget(widget), m_held(std::move(held))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Set before m_held, since a callback that runs its own event loop, such as a modal menu,
        // could let the release in before it returns.
        m_fired = true;
        // Released later, the button must not count the press as a click.
        if (auto* button = qobject_cast<QAbstractButton*>(m_widget))
            button->setDown(false);
        m_held(m_pressedAt);
    });
    widget->installEventFilter(this);
}

bool PressAndHold::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_widget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Clears a flag left by a hold whose release did not reach the widget.
            m_fired = false;
            m_pressedAt = mouse->position().toPoint();
            m_timer.start(QGuiApplication::styleHints()->mousePressAndHoldInterval());
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // With a drag distance of 10, a move by (6, 4) has length 10 and ends the hold.
        if ((mouse->position().toPoint() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance())
            m_timer.stop();
        break;
    }
    case QEvent::MouseButtonRelease:
        m_timer.stop();
        if (std::exchange(m_fired, false))
            return true;
        break;
    case QEvent::Hide: m_timer.stop(); break;
    default: break;
    }
    return false;
}

}  // namespace kaliro
