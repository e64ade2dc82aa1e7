#include "app/nodes/views/sort_header_cell.h"

#include "app/base/views/theme_icons.h"
#include "app/nodes/node_list/node_columns.h"
#include "app/nodes/views/column_title.h"
#include "app/nodes/views/node_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>

namespace kaliro::nodes {
namespace {

constexpr int kTitleIconSize = 18;
constexpr int kArrowSize = 14;

}  // namespace

QLabel* columnTitleLabel(Col column, bool highlighted, std::optional<double> windowWidth, QWidget* parent)
{
    const ColumnTitle title = columnTitle(column, highlighted, windowWidth);
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    const QColor color = QApplication::palette().color(highlighted ? QPalette::Highlight : QPalette::Text);
    if (!title.iconName.isEmpty()) {
        label->setPixmap(themedIcon(title.iconName, color, kTitleIconSize).pixmap(kTitleIconSize, kTitleIconSize));
        label->setToolTip(title.tooltip);
    } else {
        label->setText(title.text);
        QFont font = label->font();
        font.setWeight(highlighted ? QFont::Bold : QFont::Medium);
        label->setFont(font);
        if (highlighted)
            label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    }
    return label;
}

SortHeaderCell::SortHeaderCell(Col column, bool busy, Qt::Alignment alignment, std::optional<NodeSort> sort,
                               std::optional<double> windowWidth, const NodeListActions& actions, QWidget* parent)
    : QWidget(parent), m_column(column), m_busy(busy), m_sort(sort), m_actions(actions)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(2);
    layout->setAlignment(alignment | Qt::AlignVCenter);
    if (busy) {
        auto* spinner = new QProgressBar(this);
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(20, 4);
        layout->addWidget(spinner);
        return;
    }
    const bool sorted = sort && sort->column == column;
    layout->addWidget(columnTitleLabel(column, sorted, windowWidth, this));
    if (sorted) {
        auto* arrow = new QLabel(this);
        const QColor accent = QApplication::palette().color(QPalette::Highlight);
        arrow->setPixmap(themedIcon(sort->order == 1 ? icons::sortUp : icons::sortDown, accent, kArrowSize)
                             .pixmap(kArrowSize, kArrowSize));
        layout->addWidget(arrow);
    }
    setCursor(Qt::PointingHandCursor);
}

void SortHeaderCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_busy || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    m_actions.send(SortEvent{sortAfterTap(m_sort, m_column)});
}

}  // namespace kaliro::nodes
