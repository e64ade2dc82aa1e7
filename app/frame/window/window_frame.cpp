/*
 * Controls a widget it does not own: commands go straight to it, and its close, move, resize and
 * state events come back through the event filter as signals. The QPointer becomes null when the
 * widget is destroyed; after that no method touches it and the queries return false or default
 * values.
 */
#include "app/frame/window/window_frame.h"

#include <QCloseEvent>
#include <QWindow>

namespace kaliro::frame {

WindowFrame::WindowFrame(QWidget* window, QObject* parent) : QObject(parent), m_window(window)
{
    // Read before the flag changes, as isVisible() is false afterwards.
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    // Changing the flags hides a visible window.
    if (visible)
        window->show();
    window->installEventFilter(this);
}

WindowFrame::~WindowFrame()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void WindowFrame::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void WindowFrame::toggleMaximize()
{
    if (!m_window)
        return;
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

bool WindowFrame::isMaximized() const
{
    return m_window && m_window->isMaximized();
}

void WindowFrame::hide()
{
    if (m_window)
        m_window->hide();
}

void WindowFrame::showAndFocus()
{
    if (!m_window)
        return;
    // Clears only the minimised bit, so a window both minimised and maximised comes back
    // maximised, not normal.
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WindowFrame::close()
{
    // Must come first: QWidget::close() sends the close event at once, and eventFilter would still
    // refuse it.
    m_preventClose = false;
    if (m_window)
        m_window->close();
}

bool WindowFrame::startSystemMove()
{
    // The handle is null until the native window exists, so the result is false before then.
    QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    return handle && handle->startSystemMove();
}

bool WindowFrame::startSystemResize(Qt::Edges edges)
{
    QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    return handle && handle->startSystemResize(edges);
}

QPoint WindowFrame::position() const
{
    return m_window ? m_window->pos() : QPoint();
}

QSize WindowFrame::size() const
{
    return m_window ? m_window->size() : QSize();
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Close:
        if (!m_preventClose)
            return false;
        // ignore() makes QWidget::close() report a refusal, and returning true keeps the event
        // from the widget's own closeEvent().
        event->ignore();
        emit closeRequested();
        return true;
    case QEvent::Move:
        emit moved(m_window->pos());
        return false;
    case QEvent::Resize:
        emit resized(m_window->size());
        return false;
    case QEvent::WindowStateChange:
        emit stateChanged();
        return false;
    default:
        return false;
    }
}

}  // namespace kaliro::frame
