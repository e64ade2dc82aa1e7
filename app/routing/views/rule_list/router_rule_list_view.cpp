/*
 * Turns left-button presses into edit, delete or move requests and draws the line that marks a
 * drop. A press stores its row and point, movement past the platform's drag distance makes it a
 * drag, and the release picks the signal to emit. While dragging, m_dropGap holds the gap under
 * the pointer, which paintEvent reads. The pressed row is -1 between gestures.
 */
#include "app/routing/views/rule_list/router_rule_list_view.h"

#include "app/routing/views/rule_list/router_rule_delegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace kaliro::routing {

RouterRuleListView::RouterRuleListView(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("routerRuleList"));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Moves then arrive with no button held as well, so mouseMoveEvent tests the button itself.
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new RouterRuleDelegate(this));
}

void RouterRuleListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QListView::mousePressEvent(event);
    m_pressedRow = indexAt(event->position().toPoint()).row();
    m_pressedAt = event->position().toPoint();
    m_dragging = false;
}

void RouterRuleListView::mouseMoveEvent(QMouseEvent* event)
{
    QListView::mouseMoveEvent(event);
    if (m_pressedRow < 0 || !(event->buttons() & Qt::LeftButton))
        return;
    const QPoint at = event->position().toPoint();
    // Small jitter still counts as a tap; once dragging has begun, returning to the start does not
    // undo it.
    if (!m_dragging && (at - m_pressedAt).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    // Near an edge the list follows the drag, so a rule can travel the whole list.
    constexpr int kEdge = 24;
    if (at.y() < kEdge)
        verticalScrollBar()->setValue(verticalScrollBar()->value() - RouterRuleDelegate::kRowHeight / 2);
    else if (at.y() > viewport()->height() - kEdge)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + RouterRuleDelegate::kRowHeight / 2);
    // Computed after the scrolling above, because that shifts the rows under the pointer.
    m_dropGap = gapAt(at.y());
    viewport()->update();
}

void RouterRuleListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_pressedRow < 0)
        return QListView::mouseReleaseEvent(event);
    // The gesture's state is cleared before a signal goes out, so a receiver that rebuilds the
    // list meets no half-finished press.
    const int pressed = std::exchange(m_pressedRow, -1);
    const QPoint at = event->position().toPoint();
    if (std::exchange(m_dragging, false)) {
        const int gap = gapAt(at.y());
        m_dropGap = -1;
        viewport()->update();
        // Dropped in the gap just above or below itself: the list stays as it is.
        if (gap != pressed && gap != pressed + 1)
            emit moveRequested(pressed, gap);
        return;
    }
    const QModelIndex released = indexAt(at);
    if (released.row() != pressed)
        return;
    if (RouterRuleDelegate::deleteButtonRect(visualRect(released)).contains(at))
        emit deleteRequested(pressed);
    else
        emit editRequested(pressed);
}

int RouterRuleListView::gapAt(int y) const
{
    // A row covering y 40 to 79 has its centre at 59: y 50 gives the gap above it, y 60 the gap
    // below.
    const int rows = model() ? model()->rowCount() : 0;
    const QModelIndex under = indexAt(QPoint(1, y));
    if (!under.isValid())
        return y < 0 ? 0 : rows;
    const QRect rect = visualRect(under);
    return y < rect.center().y() ? under.row() : under.row() + 1;
}

void RouterRuleListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!m_dragging || m_dropGap < 0 || !model())
        return;
    const int rows = model()->rowCount();
    int y = 0;
    // The gap after the last row has no row of its own, so its line goes just under that row;
    // bottom() is the last pixel inside, hence the + 1.
    if (m_dropGap < rows)
        y = visualRect(model()->index(m_dropGap, 0)).top();
    else if (rows > 0)
        y = visualRect(model()->index(rows - 1, 0)).bottom() + 1;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawLine(0, y, viewport()->width(), y);
}

}  // namespace kaliro::routing
