/*
 * Turns mouse events into window moves. A press first asks the window system to move the window;
 * only if that fails does m_grab hold an offset, which mouse moves use until the release clears
 * it.
 */
#include "app/frame/views/drag_area.h"

#include <QMouseEvent>

namespace kaliro::frame {

DragArea::DragArea(WindowFrame& window, QWidget* parent) : QWidget(parent), m_window(&window)
{
    setObjectName(QStringLiteral("dragArea"));
}

void DragArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_window) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    if (m_window->isMaximized() || m_window->startSystemMove())
        return;
    // Pressing at (500, 310) with the window at (400, 300) stores (100, 10), which each move
    // subtracts again.
    m_grab = event->globalPosition().toPoint() - m_window->position();
}

void DragArea::mouseMoveEvent(QMouseEvent* event)
{
    if (m_grab && m_window && (event->buttons() & Qt::LeftButton))
        m_window->window()->move(event->globalPosition().toPoint() - *m_grab);
    event->accept();
}

void DragArea::mouseReleaseEvent(QMouseEvent* event)
{
    m_grab.reset();
    event->accept();
}

void DragArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_window) {
        m_grab.reset();
        m_window->toggleMaximize();
    }
    event->accept();
}

}  // namespace kaliro::frame
