/*
 * Draws one column title of the table header, with an arrow when the list is sorted by that column
 * or a progress bar while it is busy, and sends a sort event when clicked. Column, sort and busy
 * state are fixed at construction; only the choice between word and icon can change later. For
 * that, wordFitsWidth() measures and setWordsFit() applies the result.
 */
#include "app/nodes/views/sort_header_cell.h"

#include "app/base/views/theme_icons.h"
#include "app/nodes/node_list/node_columns.h"
#include "app/nodes/views/column_title.h"
#include "app/nodes/views/node_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QProgressBar>

namespace kaliro::nodes {
namespace {

constexpr int kTitleIconSize = 18;
constexpr int kArrowSize = 14;
constexpr int kHorizontalMargin = 4;
constexpr int kSpacing = 2;

// Used both for drawing the title and for measuring it in wordFitsWidth(). The bold weight of a
// sorted column is usually wider, so the two must not differ.
QFont titleFont(QFont font, bool highlighted)
{
    font.setWeight(highlighted ? QFont::Bold : QFont::Medium);
    return font;
}

}  // namespace

// columnTitle() decides between icon and word. An icon carries the tooltip, since it shows no
// text. The colour of a word is set only when highlighted, so a plain title keeps following the
// palette.
QLabel* columnTitleLabel(Col column, bool highlighted, std::optional<double> windowWidth, QWidget* parent, bool wordFits)
{
    const ColumnTitle title = columnTitle(column, highlighted, windowWidth, wordFits);
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    const QColor color = QApplication::palette().color(highlighted ? QPalette::Highlight : QPalette::Text);
    if (!title.iconName.isEmpty()) {
        label->setPixmap(themedIcon(title.iconName, color, kTitleIconSize).pixmap(kTitleIconSize, kTitleIconSize));
        label->setToolTip(title.tooltip);
    } else {
        label->setText(title.text);
        label->setFont(titleFont(label->font(), highlighted));
        if (highlighted)
            label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    }
    return label;
}

SortHeaderCell::SortHeaderCell(Col column, bool busy, Qt::Alignment alignment, std::optional<NodeSort> sort,
                               std::optional<double> windowWidth, const NodeListActions& actions, QWidget* parent)
    : QWidget(parent), m_column(column), m_busy(busy), m_sort(sort), m_windowWidth(windowWidth), m_actions(actions)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kHorizontalMargin, 0, kHorizontalMargin, 0);
    layout->setSpacing(kSpacing);
    layout->setAlignment(alignment | Qt::AlignVCenter);
    if (busy) {
        auto* spinner = new QProgressBar(this);
        // An empty range makes QProgressBar show a moving busy indicator instead of a percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(20, 4);
        layout->addWidget(spinner);
        // A busy cell gets neither a title nor the hand cursor, which matches setWordsFit() and
        // mouseReleaseEvent() doing nothing for it.
        return;
    }
    m_title = columnTitleLabel(column, sorted(), windowWidth, this);
    m_title->setObjectName(QStringLiteral("columnTitle"));
    layout->addWidget(m_title);
    if (sorted()) {
        auto* arrow = new QLabel(this);
        const QColor accent = QApplication::palette().color(QPalette::Highlight);
        // An order of 1 shows the up arrow and any other value the down arrow. Reading sort is
        // valid here because sorted() is true only when one is set.
        arrow->setPixmap(themedIcon(sort->order == 1 ? icons::sortUp : icons::sortDown, accent, kArrowSize).pixmap(kArrowSize, kArrowSize));
        layout->addWidget(arrow);
    }
    setCursor(Qt::PointingHandCursor);
}

bool SortHeaderCell::sorted() const { return m_sort && m_sort->column == m_column; }

// Measures the word even while the icon is shown, so the answer does not depend on the present
// title. A 40 pixel word needs 40 + 2 * 4 = 48, and 64 when sorted, as the arrow adds 2 + 14.
bool SortHeaderCell::wordFitsWidth(int width) const
{
    const int word = QFontMetrics(titleFont(font(), sorted())).horizontalAdvance(columnWord(m_column));
    const int arrow = sorted() ? kSpacing + kArrowSize : 0;
    return word + arrow + 2 * kHorizontalMargin <= width;
}

void SortHeaderCell::setWordsFit(bool fit)
{
    if (!m_title || fit == m_wordFits)
        return;
    m_wordFits = fit;
    QLabel* replacement = columnTitleLabel(m_column, sorted(), m_windowWidth, this, fit);
    replacement->setObjectName(m_title->objectName());
    // Puts the new label in the old one's place; adding it at the end would set it behind the sort
    // arrow.
    layout()->replaceWidget(m_title, replacement);
    delete m_title;
    m_title = replacement;
}

void SortHeaderCell::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the cell cancels the click.
    if (m_busy || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The current sort goes in even if it belongs to another column, and the cell's own copy is
    // left as it is.
    m_actions.send(SortEvent{sortAfterTap(m_sort, m_column)});
}

}  // namespace kaliro::nodes
