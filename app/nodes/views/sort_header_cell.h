#pragma once

#include "app/nodes/node_list/node_list_state.h"
#include "app/nodes/views/node_list_actions.h"

#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;

namespace kaliro::nodes {

// A sortable column title: the title, highlighted with an arrow while the list is
// sorted by it; a click posts the next sort of the column. Busy: a spinner, and
// clicks do nothing.
class SortHeaderCell : public QWidget {
    Q_OBJECT
public:
    SortHeaderCell(Col column, bool busy, Qt::Alignment alignment, std::optional<NodeSort> sort, std::optional<double> windowWidth,
                   const NodeListActions& actions, QWidget* parent = nullptr);
    Col column() const { return m_column; }
    // Whether the column's word, with the arrow when sorted, fits a cell this wide.
    bool wordFitsWidth(int width) const;
    // Shows the word, or the column's icon where the words do not fit their cells.
    void setWordsFit(bool fit);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool sorted() const;

    Col m_column;
    bool m_busy;
    std::optional<NodeSort> m_sort;
    std::optional<double> m_windowWidth;
    const NodeListActions& m_actions;
    QLabel* m_title = nullptr;
    bool m_wordFits = true;
};

// The title of a column as a label: its word, or its icon with the word as tooltip.
QLabel* columnTitleLabel(Col column, bool highlighted, std::optional<double> windowWidth, QWidget* parent, bool wordFits = true);

}  // namespace kaliro::nodes
