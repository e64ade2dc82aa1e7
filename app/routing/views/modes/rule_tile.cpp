/*
 * Draws one rule as a tile that folds its conditions away, and stacks such tiles in a frame. The
 * condition labels are all created at once in m_conditions, and a click merely shows or hides that
 * widget, whose hidden flag is the tile's only state.
 */
#include "app/routing/views/modes/rule_tile.h"

#include "app/base/views/divider.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kaliro::routing {

RuleTile::RuleTile(QLabel* chip, ChipPlace place, const QString& title, const QStringList& conditionLines, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ruleTile"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    column->addWidget(titleLabel);
    chip->setParent(this);
    // A leading chip enters the row before the text column does, which puts it on the left.
    if (place == ChipPlace::leading) {
        row->addWidget(chip, 0, Qt::AlignTop);
    } else {
        column->addSpacing(5);
        column->addWidget(chip, 0, Qt::AlignLeft);
    }
    m_conditions = new QWidget(this);
    auto* lines = new QVBoxLayout(m_conditions);
    lines->setContentsMargins(0, 10, 0, 10);
    lines->setSpacing(4);
    for (const QString& line : conditionLines) {
        auto* label = new QLabel(line, m_conditions);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setProperty("textStyle", QStringLiteral("bodySmall"));
        lines->addWidget(label);
    }
    // Hidden explicitly, so the tile starts folded and isExpanded() is right even before the tile
    // is on screen.
    m_conditions->hide();
    column->addWidget(m_conditions);
    row->addLayout(column, 1);
}

// Asks for the widget's own hidden flag; isVisible() would also be false while a parent is hidden.
bool RuleTile::isExpanded() const { return !m_conditions->isHidden(); }

void RuleTile::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed, even outside it, so dragging off the
    // tile before letting go leaves it unchanged.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_conditions->setVisible(m_conditions->isHidden());
    QWidget::mouseReleaseEvent(event);
}

QWidget* newRuleTileList(const QList<RuleTile*>& tiles, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("ruleListFrame"));
    // QLabel is a QFrame too; without the object name the border would be drawn around the labels
    // inside as well.
    frame->setStyleSheet(QStringLiteral("QFrame#ruleListFrame { border: 1px solid palette(mid); border-radius: 10px; }"));
    auto* column = new QVBoxLayout(frame);
    // One pixel on each side keeps the tiles off the border.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        if (i > 0)
            column->addWidget(newDivider(frame));
        tiles[i]->setParent(frame);
        column->addWidget(tiles[i]);
    }
    return frame;
}

}  // namespace kaliro::routing
