/*
 * Draws the rows of the rule list without a widget per row: hover background, badge, name, delete
 * icon and dividing line. paint() works out the areas from the row's rectangle and leaves the
 * badge to the virtual paintBadge(), which ends in paintChip(). The delete button is only painted,
 * so deleteButtonRect() is the one place that defines where it is.
 */
#include "app/routing/views/rule_list/router_rule_delegate.h"

#include "app/base/views/theme_icons.h"
#include "app/routing/views/rule_list/router_rule_list_model.h"
#include "app/routing/views/rule_list/rule_target_badge.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace kaliro::routing {
namespace {

constexpr int kPadding = 12;
constexpr int kChipPadding = 6;
constexpr int kChipHeight = 20;
constexpr int kGap = 10;

}  // namespace

// Leaves its own pen and font set on the painter, so a caller must set them again before drawing
// more text.
void RouterRuleDelegate::paintChip(QPainter* painter, const QRect& area, const ChipStyle& style, const QFont& font, const QColor& outline)
{
    QFont chipFont = font;
    chipFont.setPointSizeF(8.5);
    chipFont.setWeight(QFont::Medium);
    const QFontMetrics metrics(chipFont);
    // The text gets at most 160 - 2 * 6 = 148 pixels, so the chip with its padding never exceeds
    // kBadgeWidth. A short label gives a narrower chip.
    const QString text = metrics.elidedText(style.label, Qt::ElideRight, kBadgeWidth - 2 * kChipPadding);
    const int width = metrics.horizontalAdvance(text) + 2 * kChipPadding;
    const QRect chip(area.left(), area.center().y() - kChipHeight / 2, width, kChipHeight);
    QPainterPath path;
    path.addRoundedRect(chip, 5, 5);
    painter->fillPath(path, style.background);
    if (outline.isValid()) {
        painter->setPen(QPen(outline, 1));
        // Moving the border in by half a pixel puts the 1 pixel pen on whole pixels inside the
        // chip.
        painter->drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    painter->setPen(style.foreground);
    painter->setFont(chipFont);
    painter->drawText(chip, Qt::AlignCenter, text);
}

RouterRuleDelegate::RouterRuleDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect RouterRuleDelegate::deleteButtonRect(const QRect& rowRect)
{
    // QRect::right() is the last pixel inside the row, hence the + 1. In a row from 0 to 399 the
    // button begins at 399 - 12 - 28 + 1 = 360 and ends at 387, which leaves 12 pixels free.
    return QRect(rowRect.right() - kPadding - 28 + 1, rowRect.center().y() - 14, 28, 28);
}

void RouterRuleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QAbstractItemModel* model = index.model();
    const QRect row = option.rect;
    const QPalette& palette = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, palette.color(QPalette::Highlight).lighter(190));

    const QRect remove = deleteButtonRect(row);
    QRect title;
    if (m_stacked) {
        // With a row height of 56, half is 28: the title takes 24 pixels from 4 down, and the
        // badge 24 pixels from 28 down.
        const int half = row.height() / 2;
        paintBadge(painter, QRect(row.left() + kPadding, row.top() + half, kBadgeWidth, half - 4), option, index);
        title = QRect(row.left() + kPadding, row.top() + 4, remove.left() - kGap - row.left() - kPadding, half - 4);
    } else {
        paintBadge(painter, row.adjusted(kPadding, 0, 0, 0), option, index);
        // For a row starting at 0 with the button at 360, the title starts at 12 + 160 + 10 = 182
        // and is 360 - 10 - 182 = 168 wide. It starts there however narrow the badge is, so the
        // names line up.
        title = QRect(row.left() + kPadding + kBadgeWidth + kGap, row.top(),
                      remove.left() - kGap - (row.left() + kPadding + kBadgeWidth + kGap), row.height());
    }
    painter->setPen(palette.color(QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, title.width()));

    if (m_deleteIcon.isNull())
        const_cast<RouterRuleDelegate*>(this)->m_deleteIcon = themedIcon(QStringLiteral("close"), palette.color(QPalette::Text), 20);
    // Taking 4 off each side of the 28 pixel button leaves 20, the size the icon is made for.
    m_deleteIcon.paint(painter, remove.adjusted(4, 4, -4, -4));

    if (index.row() + 1 < model->rowCount()) {
        painter->setPen(QPen(palette.color(QPalette::Mid), 1));
        painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    }
    painter->restore();
}

void RouterRuleDelegate::paintBadge(QPainter* painter, const QRect& area, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const
{
    // The cast is unchecked: the view must use a RouterRuleListModel directly, without a proxy
    // model. A subclass for another model has to override this method.
    const auto* model = static_cast<const RouterRuleListModel*>(index.model());
    paintChip(painter, area, ruleTargetBadge(model->rule(index.row()), model->nodeName(index.row())), option.font);
}

QSize RouterRuleDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(0, m_stacked ? kStackedRowHeight : kRowHeight);
}

}  // namespace kaliro::routing
