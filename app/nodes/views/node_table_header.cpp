/*
 * Builds one title widget per column and sets them along the bar at the spans given for the rows'
 * cells. setColumns replaces all cells and then places them; placeCells alone is enough when only
 * positions or widths change, and it also decides between words and icons for the test columns.
 * The list of cells runs parallel to the columns, so a cell's index is also the index of its span.
 */
#include "app/nodes/views/node_table_header.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/nodes/views/column_title.h"
#include "app/nodes/views/node_icons.h"
#include "app/nodes/views/sort_header_cell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace kaliro::nodes {

// The actions are kept by reference: they must outlive the header, and callbacks set on them later
// take effect too.
NodeTableHeader::NodeTableHeader(const NodeListActions& actions, QWidget* parent) : QFrame(parent), m_actions(actions)
{
    setObjectName(QStringLiteral("nodeTableHeader"));
    setFixedHeight(36);
}

void NodeTableHeader::setColumns(const QList<Col>& columns, const QList<CellSpan>& spans, const std::optional<NodeSort>& sort,
                                 bool areaTesting, std::optional<double> windowWidth)
{
    // Deleting a widget also takes it out of its parent's children, so only the list is left to
    // clear.
    qDeleteAll(m_cells);
    m_cells.clear();
    for (const Col column : columns) {
        QWidget* cell = makeCell(column, sort, areaTesting, windowWidth);
        cell->show();
        m_cells.append(cell);
    }
    placeCells(spans);
}

void NodeTableHeader::placeCells(const QList<CellSpan>& spans)
{
    // The test columns show words or icons together: a row of titles that mixes the
    // two reads as a mistake.
    bool wordsFit = true;
    QList<SortHeaderCell*> iconCells;
    for (int i = 0; i < m_cells.size(); ++i) {
        // A cell without a span is hidden and has no say in whether the words fit. The bar's last
        // pixel row stays free: at height 36 the cells cover y 0 to 34.
        if (i < spans.size())
            m_cells[i]->setGeometry(spans[i].x, 0, spans[i].width, height() - 1);
        m_cells[i]->setVisible(i < spans.size());
        auto* cell = qobject_cast<SortHeaderCell*>(m_cells[i]);
        if (cell && columnHasIcon(cell->column())) {
            iconCells.append(cell);
            wordsFit = wordsFit && (i >= spans.size() || cell->wordFitsWidth(spans[i].width));
        }
    }
    // A second pass, because the last column can still overturn the verdict: if one of three words
    // is too wide, all three cells show icons.
    for (SortHeaderCell* cell : iconCells)
        cell->setWordsFit(wordsFit);
}

QWidget* NodeTableHeader::makeCell(Col column, const std::optional<NodeSort>& sort, bool areaTesting, std::optional<double> windowWidth)
{
    switch (column) {
    case Col::select: {
        auto* cell = new QWidget(this);
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* button = new QToolButton(cell);
        button->setObjectName(QStringLiteral("checkAll"));
        button->setProperty("variant", QStringLiteral("icon"));
        button->setIcon(themedIcon(icons::checkAll, QApplication::palette().color(QPalette::Text), 18));
        button->setToolTip(tr2(QStringLiteral("Select all"), QStringLiteral("全选")));
        // The callback is looked up at the click, through the header; with no post set, the click
        // does nothing.
        connect(button, &QToolButton::clicked, this, [this] { m_actions.send(CheckAllEvent{}); });
        layout->addWidget(button, 0, Qt::AlignCenter);
        return cell;
    }
    case Col::address:
    case Col::sni: {
        auto* cell = new QWidget(this);
        auto* layout = new QHBoxLayout(cell);
        // The same 4 pixels at the sides as the delegate's cell padding, so the title starts where
        // the row's text does.
        layout->setContentsMargins(4, 0, 4, 0);
        layout->addWidget(columnTitleLabel(column, false, windowWidth, cell), 0, Qt::AlignLeft | Qt::AlignVCenter);
        return cell;
    }
    case Col::remark:
    case Col::remarkProtocol:
    case Col::protocol: return new SortHeaderCell(column, false, Qt::AlignLeft, sort, windowWidth, m_actions, this);
    // Only the country column is told of a running area test; the other sort cells get false.
    case Col::countryIcon: return new SortHeaderCell(column, areaTesting, Qt::AlignHCenter, sort, windowWidth, m_actions, this);
    case Col::usable:
    case Col::speed:
    case Col::ping:
    case Col::active: return new SortHeaderCell(column, false, Qt::AlignHCenter, sort, windowWidth, m_actions, this);
    }
    // A column without a case still gets an empty cell, which keeps cells and spans in step.
    return new QWidget(this);
}

}  // namespace kaliro::nodes
