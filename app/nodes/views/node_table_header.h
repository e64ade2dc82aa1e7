#pragma once

#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/views/column_layout.h"
#include "app/nodes/views/node_list_actions.h"

#include <QFrame>
#include <QList>

namespace kaliro::nodes {

// The bar above the rows, 36 high: one title cell per visible column, laid out as
// the rows are so that titles and cells line up.
class NodeTableHeader : public QFrame {
    Q_OBJECT
public:
    explicit NodeTableHeader(const NodeListActions& actions, QWidget* parent = nullptr);

    // Builds the cells anew; `spans` from cellSpans, in the bar's coordinates.
    void setColumns(const QList<Col>& columns, const QList<CellSpan>& spans, const std::optional<NodeSort>& sort,
                    bool areaTesting, std::optional<double> windowWidth);
    // Moves the cells to where the rows' cells now are (a resize of the rows, or a
    // scroll bar that came or went).
    void placeCells(const QList<CellSpan>& spans);
    const QList<QWidget*>& cells() const { return m_cells; }

private:
    QWidget* makeCell(Col column, const std::optional<NodeSort>& sort, bool areaTesting, std::optional<double> windowWidth);

    const NodeListActions& m_actions;
    QList<QWidget*> m_cells;
};

}  // namespace kaliro::nodes
