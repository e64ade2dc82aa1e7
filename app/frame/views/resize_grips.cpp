/*
 * Lays narrow child widgets over the borders of the host and turns drags on them into window
 * resizes. A press first asks WindowFrame for a system resize; only when that is refused does the
 * grip remember the window geometry and pointer, from which each move computes a new geometry
 * until the release clears them. ResizeGrips runs place() when the host resizes or gains a child
 * and when the window state changes.
 */
#include "app/frame/views/resize_grips.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>

namespace kaliro::frame {
namespace {

Qt::CursorShape cursorFor(Qt::Edges edges)
{
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top left and bottom right lie on the same falling diagonal and share a cursor; the other
        // two corners get the rising one.
        const bool falling = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        return falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    return horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
}

}  // namespace

// The edge opposite the dragged one stays fixed, and the clamp stops the dragged one at the
// minimum. QRect's right() is left + width - 1, hence the ones: left 100 and right 499 with
// minimum width 360 and delta 100 give min(200, 140) = 140, which is 360 wide.
QRect resizedGeometry(const QRect& start, Qt::Edges edges, QPoint delta, QSize minimum)
{
    QRect r = start;
    if (edges & Qt::LeftEdge)
        r.setLeft(std::min(start.left() + delta.x(), start.right() - minimum.width() + 1));
    if (edges & Qt::RightEdge)
        r.setRight(std::max(start.right() + delta.x(), start.left() + minimum.width() - 1));
    if (edges & Qt::TopEdge)
        r.setTop(std::min(start.top() + delta.y(), start.bottom() - minimum.height() + 1));
    if (edges & Qt::BottomEdge)
        r.setBottom(std::max(start.bottom() + delta.y(), start.top() + minimum.height() - 1));
    return r;
}

ResizeGrip::ResizeGrip(WindowFrame& window, Qt::Edges edges, QWidget* parent)
    : QWidget(parent), m_window(&window), m_edges(edges)
{
    setCursor(cursorFor(edges));
    setAttribute(Qt::WA_NoSystemBackground);
}

void ResizeGrip::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // When the system resize starts, m_start stays empty and the move handler does nothing.
    if (event->button() != Qt::LeftButton || !m_window || m_window->startSystemResize(m_edges))
        return;
    m_start = std::pair(m_window->window()->geometry(), event->globalPosition().toPoint());
}

void ResizeGrip::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_start || !m_window)
        return;
    QWidget* window = m_window->window();
    const QSize minimum = window->minimumSizeHint().expandedTo(window->minimumSize()).expandedTo(QSize(360, 300));
    // The offset is taken from the press, not from the last move, so clamping at the minimum adds
    // up no error.
    window->setGeometry(resizedGeometry(m_start->first, m_edges, event->globalPosition().toPoint() - m_start->second, minimum));
}

void ResizeGrip::mouseReleaseEvent(QMouseEvent* event)
{
    m_start.reset();
    event->accept();
}

ResizeGrips::ResizeGrips(WindowFrame& window, QWidget* host) : QObject(host), m_window(&window), m_host(host)
{
    for (const Qt::Edges edges : {Qt::Edges(Qt::LeftEdge), Qt::Edges(Qt::RightEdge), Qt::Edges(Qt::TopEdge),
                                  Qt::Edges(Qt::BottomEdge), Qt::TopEdge | Qt::LeftEdge, Qt::TopEdge | Qt::RightEdge,
                                  Qt::BottomEdge | Qt::LeftEdge, Qt::BottomEdge | Qt::RightEdge})
        m_grips.push_back(new ResizeGrip(window, edges, host));
    host->installEventFilter(this);
    connect(&window, &WindowFrame::stateChanged, this, &ResizeGrips::place);
    place();
}

bool ResizeGrips::eventFilter(QObject* watched, QEvent* event)
{
    // A child added later would be stacked above the grips and take their presses; place() raises
    // them again.
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded))
        place();
    return false;
}

void ResizeGrips::place()
{
    const int t = kThickness;
    const int w = m_host->width();
    const int h = m_host->height();
    const bool shown = m_window && !m_window->isMaximized();
    // Corners are squares of kThickness and sides fill the gap between them: in a host 800 wide
    // the top grip starts at x = 6 and is 788 wide.
    for (ResizeGrip* grip : m_grips) {
        const Qt::Edges e = grip->edges();
        const int x = (e & Qt::LeftEdge) ? 0 : (e & Qt::RightEdge) ? w - t : t;
        const int y = (e & Qt::TopEdge) ? 0 : (e & Qt::BottomEdge) ? h - t : t;
        const int width = (e & (Qt::LeftEdge | Qt::RightEdge)) ? t : w - 2 * t;
        const int height = (e & (Qt::TopEdge | Qt::BottomEdge)) ? t : h - 2 * t;
        grip->setGeometry(x, y, width, height);
        grip->setVisible(shown);
        grip->raise();
    }
}

}  // namespace kaliro::frame
