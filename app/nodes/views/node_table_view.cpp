/*
 * Shows the node rows and turns mouse input on them into calls on NodeListActions; a click changes
 * nothing here by itself, and the rows change when the model gets new inputs. A press on the check
 * box toggles the mark and starts a drag, and any other left press on a cell goes to tap(), which
 * picks the action by column and by the context from setTapContext(). The model's inputs have to
 * be set before layOutColumns(), which reads the columns from them. The spinner timer follows the
 * model's change signals.
 */
#include "app/nodes/views/node_table_view.h"

#include "app/base/localization.h"
#include "app/nodes/views/column_layout.h"
#include "app/nodes/views/node_row_delegate.h"
#include "app/nodes/views/node_table_model.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace kaliro::nodes {
namespace {

// Twelve steps make a full turn, so at 80 ms a step the spinner goes round in 960 ms.
constexpr int kSpinnerStepDegrees = 30;
constexpr std::chrono::milliseconds kSpinnerInterval{80};

}  // namespace

NodeTableView::NodeTableView(NodeListActions actions, QWidget* parent)
    : QTableView(parent),
      m_actions(std::move(actions)),
      m_model(new NodeTableModel(this)),
      m_delegate(new NodeRowDelegate(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    setObjectName(QStringLiteral("nodeTable"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kNodeRowHeight);
    // Without this the header would hold narrow columns at the style's minimum width, and the
    // cells would no longer match the spans that layOutColumns() reports.
    horizontalHeader()->setMinimumSectionSize(0);
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    // Move events therefore arrive only while a button is held, which is all the check-mark drag
    // needs.
    setMouseTracking(false);
    m_spinnerTimer.setInterval(kSpinnerInterval);
    connect(&m_spinnerTimer, &QTimer::timeout, this, &NodeTableView::advanceSpinner);
    // Every kind of update can start or end a row's test.
    connect(m_model, &QAbstractItemModel::modelReset, this, &NodeTableView::followTesting);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &NodeTableView::followTesting);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &NodeTableView::followTesting);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &NodeTableView::followTesting);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &NodeTableView::followTesting);
}

// tap() reads these copies at the moment of the click, so they have to be set again whenever the
// proxy state or the mode changes.
void NodeTableView::setTapContext(const core_control::ProxyState& proxy, bool multiSelect)
{
    m_proxy = proxy;
    m_multiSelect = multiSelect;
}

void NodeTableView::layOutColumns(std::optional<double> windowWidth, bool chinese)
{
    m_windowWidth = windowWidth;
    m_chinese = chinese;
    const QList<Col>& columns = m_model->inputs().columns;
    // The columns fill the viewport: QTableView sets its viewport margins itself (to
    // its hidden headers' sizes), so no side gap of ours survives inside it. The
    // spans the header uses are where the cells really are.
    QList<CellSpan> spans = nodes::cellSpans(columns, viewport()->width() + 2 * kTableSideGap, windowWidth, chinese);
    for (int i = 0; i < spans.size(); ++i) {
        setColumnWidth(i, spans[i].width);
        // Moves the span from the layout's coordinates to those of the view: a cell at x =
        // kTableSideGap ends up at the viewport's left edge.
        spans[i].x += viewport()->x() - kTableSideGap;
    }
    // Equal spans end the call without a signal, so repeated layouts at the same size do not make
    // the header place its cells again. The column widths above are set either way.
    if (spans.size() == m_spans.size() &&
        std::equal(spans.begin(), spans.end(), m_spans.begin(),
                   [](const CellSpan& a, const CellSpan& b) { return a.x == b.x && a.width == b.width; }))
        return;
    m_spans = std::move(spans);
    emit columnsLaidOut();
}

void NodeTableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A resize of the view brings no new window width or language, so the values of the last
    // layOutColumns() call are used again.
    layOutColumns(m_windowWidth, m_chinese);
}

void NodeTableView::followTesting()
{
    // The timer is started only when idle, because start() on a running QTimer begins its interval
    // anew: model updates less than 80 ms apart would keep it from ever firing.
    if (m_model->anyTesting() && !m_spinnerTimer.isActive())
        m_spinnerTimer.start();
    else if (!m_model->anyTesting())
        m_spinnerTimer.stop();
}

void NodeTableView::advanceSpinner()
{
    // Wraps at a full turn: 330 + 30 gives 0. The phase is kept when the timer stops, so the next
    // test goes on from the same angle.
    m_spinnerPhase = (m_spinnerPhase + kSpinnerStepDegrees) % 360;
    m_delegate->setSpinnerPhase(m_spinnerPhase);
    // Only the rows on screen are painted again.
    viewport()->update();
}

void NodeTableView::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !index.isValid())
        return QTableView::mousePressEvent(event);
    // The check box takes presses up to 6 pixels outside its edges. A press elsewhere in the
    // select column falls through to tap() and counts as a tap on the row.
    if (m_model->columnAt(index.column()) == Col::select &&
        NodeRowDelegate::checkBoxRect(visualRect(index)).adjusted(-6, -6, 6, 6).contains(event->position().toPoint())) {
        const NodeRow row = m_model->rowAt(index.row());
        m_actions.send(ToggleCheckEvent{row});
        // The drag remembers the row itself and not its index, so a model update during the drag
        // cannot make it refer to another row.
        m_dragRow = row;
        m_dragStartY = event->position().toPoint().y();
        return;
    }
    tap(index, event->position().toPoint());
}

// GCC 12 takes the row's shared pointer moved into the event variant for uninitialised: a
// false -Wmaybe-uninitialized of its release build.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
void NodeTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragRow && (event->buttons() & Qt::LeftButton)) {
        // The distance is measured from the press, not from the last move: pressed at y = 100,
        // moves to 150 and 200 send 50 and then 100. Moving up sends negative values.
        m_actions.send(DragCheckEvent{*m_dragRow, static_cast<double>(event->position().toPoint().y() - m_dragStartY)});
        return;
    }
    QTableView::mouseMoveEvent(event);
}
#pragma GCC diagnostic pop

void NodeTableView::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragRow.reset();
    QTableView::mouseReleaseEvent(event);
}

void NodeTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A second press is a tap of its own.
    mousePressEvent(event);
}

// Columns with an action of their own come first, even in multi-select mode. On the other columns
// a tap toggles the mark in multi-select mode; otherwise it selects the node, and only if the
// proxy uses a selector in manual mode. An unset usesProxySelector counts as false, and then the
// tap does nothing.
void NodeTableView::tap(const QModelIndex& index, QPoint)
{
    const NodeRow row = m_model->rowAt(index.row());
    switch (m_model->columnAt(index.column())) {
    case Col::usable:
    case Col::ping:
        m_actions.latency(row);
        return;
    case Col::speed:
        m_actions.speed(row);
        return;
    case Col::active:
        // Sends the opposite of the present state, so tapping a selected node deselects it.
        m_actions.send(SelectNodeEvent{row, !row->selected});
        return;
    default:
        break;
    }
    if (m_multiSelect)
        m_actions.send(ToggleCheckEvent{row});
    else if (m_proxy.usesProxySelector.value_or(false) && m_proxy.proxySelectorMode == ProxySelectorMode::manual)
        m_actions.send(SelectNodeEvent{row, !row->selected});
}

QMenu* NodeTableView::rowMenu(int rowIndex, QWidget* parent)
{
    // The actions capture this copy of the row, since rowIndex may belong to another node by the
    // time an entry is chosen. Edit appears only if an editNode action was supplied.
    const NodeRow row = m_model->rowAt(rowIndex);
    auto* menu = new QMenu(parent);
    if (m_actions.editNode)
        menu->addAction(tr2(QStringLiteral("Edit"), QStringLiteral("编辑")), this, [this, row] { m_actions.editNode(row); });
    menu->addAction(tr2(QStringLiteral("Copy"), QStringLiteral("复制")), this, [this, row] { m_actions.send(CopyNodeEvent{row}); });
    menu->addSeparator();
    menu->addAction(tr2(QStringLiteral("Delete"), QStringLiteral("删除")), this,
                    [this, row] { m_actions.send(DeleteNodesEvent{{row->id}}); });
    return menu;
}

void NodeTableView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    QMenu* menu = rowMenu(index.row(), this);
    // popup() returns at once, so the menu has to delete itself on closing; otherwise each right
    // click would leave one more child on the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

}  // namespace kaliro::nodes
