#pragma once

#include "app/core_control/proxy_state/proxy_state.h"
#include "app/nodes/views/column_layout.h"
#include "app/nodes/views/node_list_actions.h"

#include <QTableView>
#include <QTimer>

#include <optional>

class QMenu;

namespace kaliro::nodes {

class NodeRowDelegate;
class NodeTableModel;

// The node rows: 50 high, painted by NodeRowDelegate, every action posted to the
// node list. One timer turns the spinners while a visible row has a test running.
class NodeTableView : public QTableView {
    Q_OBJECT
public:
    NodeTableView(NodeListActions actions, QWidget* parent = nullptr);

    NodeTableModel& nodeModel() { return *m_model; }
    // The proxy choices a row tap follows, and the multi-select mode.
    void setTapContext(const core_control::ProxyState& proxy, bool multiSelect);
    // The column widths for the current columns and window width.
    void layOutColumns(std::optional<double> windowWidth, bool chinese);
    // Where the cells of a row sit, in the coordinates of the view (its side gaps
    // included), as last laid out.
    const QList<CellSpan>& cellSpans() const { return m_spans; }
    // Copy, a divider and Delete for the row.
    QMenu* rowMenu(int row, QWidget* parent);
    bool spinnerRunning() const { return m_spinnerTimer.isActive(); }
    void advanceSpinner();

signals:
    // The cells have moved: the rows' width or the columns changed.
    void columnsLaidOut();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tap(const QModelIndex& index, QPoint position);
    void followTesting();

    NodeListActions m_actions;
    NodeTableModel* m_model;
    NodeRowDelegate* m_delegate;
    QTimer m_spinnerTimer;
    int m_spinnerPhase = 0;
    core_control::ProxyState m_proxy;
    bool m_multiSelect = false;
    std::optional<double> m_windowWidth;
    bool m_chinese = false;
    QList<CellSpan> m_spans;
    // The drag of check marks that started on a row's check box.
    std::optional<NodeRow> m_dragRow;
    int m_dragStartY = 0;
};

}  // namespace kaliro::nodes
