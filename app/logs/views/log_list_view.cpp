/*
 * Shows the log's rows and decides, after each model sync and each resize, where the scroll
 * position belongs. The scroll bar's value drives m_atBottom, and followSync reads that flag to
 * choose between following the end and holding the rows in view still.
 */
#include "app/logs/views/log_list_view.h"

#include "app/logs/views/log_entry_model.h"
#include "app/logs/views/log_row_delegate.h"

#include <QEasingCurve>
#include <QResizeEvent>
#include <QScrollBar>

namespace kaliro::logs {

LogListView::LogListView(LogEntryModel& model, QWidget* parent)
    : QListView(parent), m_model(model), m_delegate(new LogRowDelegate(this)), m_scroll(nullptr, "value")
{
    setObjectName(QStringLiteral("logList"));
    setModel(&model);
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    // Scroll values are pixels here, which followSync needs to turn evicted rows into a distance.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    m_delegate->restyle(palette().color(QPalette::Window).lightness() < 128);
    m_scroll.setTargetObject(verticalScrollBar());
    m_scroll.setDuration(300);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.42, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    m_scroll.setEasingCurve(curve);
    // Rows added below change the maximum but not the value, so the flag still tells where the
    // view stood before them.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { m_atBottom = verticalScrollBar()->maximum() - value < 1; });
    connect(&model, &LogEntryModel::synced, this, &LogListView::followSync);
    connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
        const LogEntryRef entry = m_model.entryAt(index.row());
        if (entry.connection() || entry.reject())
            emit entryActivated(entry);
    });
}

void LogListView::followSync(int evicted, int, bool reset)
{
    QScrollBar* bar = verticalScrollBar();
    if (m_atBottom || reset) {
        // The range follows the rows on the next layout; lay them out now.
        executeDelayedItemsLayout();
        if (m_atBottom)
            bar->setValue(bar->maximum());
        m_atBottom = m_atBottom || bar->maximum() - bar->value() < 1;
        return;
    }
    // Two evicted rows move a value of 720 to 648. A running animation or a held slider keeps
    // control of the position.
    if (evicted > 0 && m_scroll.state() != QAbstractAnimation::Running && !bar->isSliderDown()) {
        executeDelayedItemsLayout();
        bar->setValue(std::max(0, bar->value() - evicted * LogRowDelegate::kRowHeight));
        m_atBottom = false;
    }
}

void LogListView::scrollToEnd()
{
    if (!m_model.rowCount())
        return;
    QScrollBar* bar = verticalScrollBar();
    // A second press starts again from the position reached so far.
    m_scroll.stop();
    m_scroll.setStartValue(bar->value());
    m_scroll.setEndValue(bar->maximum());
    m_scroll.start();
}

void LogListView::resizeEvent(QResizeEvent* event)
{
    m_delegate->setNarrow(event->size().width() < 400);
    // Read before the base class runs, as its layout can move the bar and overwrite m_atBottom.
    const bool wasAtBottom = m_atBottom;
    QListView::resizeEvent(event);
    if (wasAtBottom)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

}  // namespace kaliro::logs
