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
constexpr int kChipMaxWidth = 160;
constexpr int kGap = 10;

void paintChip(QPainter* painter, const QRect& area, const ChipStyle& style, const QFont& font)
{
    QFont chipFont = font;
    chipFont.setPointSizeF(8.5);
    chipFont.setWeight(QFont::Medium);
    const QFontMetrics metrics(chipFont);
    const QString text = metrics.elidedText(style.label, Qt::ElideRight, kChipMaxWidth - 2 * kChipPadding);
    const int width = metrics.horizontalAdvance(text) + 2 * kChipPadding;
    const QRect chip(area.left(), area.center().y() - kChipHeight / 2, width, kChipHeight);
    QPainterPath path;
    path.addRoundedRect(chip, 5, 5);
    painter->fillPath(path, style.background);
    painter->setPen(style.foreground);
    painter->setFont(chipFont);
    painter->drawText(chip, Qt::AlignCenter, text);
}

}  // namespace

RouterRuleDelegate::RouterRuleDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect RouterRuleDelegate::deleteButtonRect(const QRect& rowRect)
{
    return QRect(rowRect.right() - kPadding - 28 + 1, rowRect.center().y() - 14, 28, 28);
}

void RouterRuleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = static_cast<const RouterRuleListModel*>(index.model());
    const QRect row = option.rect;
    const QPalette& palette = option.palette;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, palette.color(QPalette::Highlight).lighter(190));

    const zuel::RuleConfig& rule = model->rule(index.row());
    paintChip(painter, row.adjusted(kPadding, 0, 0, 0), ruleTargetBadge(rule, model->nodeName(index.row())), option.font);

    const QRect remove = deleteButtonRect(row);
    const QRect title(row.left() + kPadding + kChipMaxWidth + kGap, row.top(),
                      remove.left() - kGap - (row.left() + kPadding + kChipMaxWidth + kGap), row.height());
    painter->setPen(palette.color(QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, title.width()));

    if (m_deleteIcon.isNull())
        const_cast<RouterRuleDelegate*>(this)->m_deleteIcon = themedIcon(QStringLiteral("close"), palette.color(QPalette::Text), 20);
    m_deleteIcon.paint(painter, remove.adjusted(4, 4, -4, -4));

    if (index.row() + 1 < model->rowCount()) {
        painter->setPen(QPen(palette.color(QPalette::Mid), 1));
        painter->drawLine(row.left(), row.bottom(), row.right(), row.bottom());
    }
    painter->restore();
}

QSize RouterRuleDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return QSize(0, kRowHeight); }

}  // namespace kaliro::routing
