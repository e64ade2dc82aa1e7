#include "app/routing/views/sets/chip_flow_view.h"

#include "app/base/localization.h"
#include "app/base/views/color_scheme.h"
#include "app/base/views/outcome_chips.h"
#include "app/base/views/theme.h"
#include "app/routing/control/set_entry_list.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <array>
#include <optional>
#include <tuple>

namespace kaliro::routing {
namespace {

constexpr int kChipPadding = 8;
constexpr int kChipHeight = 26;
constexpr int kRowHeight = 44;
constexpr int kMaxChipWidth = 360;

EntryItemKind kindOf(const QModelIndex& index) { return EntryItemKind(index.data(EntryItemModel::kindRole).toInt()); }

// The label and entry colours of each group (the entries of a group share its colour),
// and the add chip's and a marked entry's, for one palette.
struct ChipColors {
    std::pair<QColor, QColor> groups[5];  // groups 0 to 3, then entries of no group
    std::pair<QColor, QColor> add;
    std::pair<QColor, QColor> marked;
};

ChipColors chipColors(const QPalette& palette)
{
    const bool dark = paletteIsDark(palette);
    const ColorScheme theme = colorSchemeFromSeed(palette.color(QPalette::Highlight), dark);
    ChipColors colors;
    const ColorScheme schemes[] = {directChipColors(dark), proxyChipColors(dark), theme, colorSchemeFromSeed(QColor(180, 51, 247), dark)};
    for (int group = 0; group < 4; ++group)
        colors.groups[group] = {schemes[group].primaryContainer, schemes[group].onPrimaryContainer};
    colors.groups[4] = {theme.secondaryContainer, theme.onSecondaryContainer};
    colors.add = colors.groups[4];
    colors.marked = {theme.errorContainer, theme.onErrorContainer};
    return colors;
}

class ChipDelegate : public QStyledItemDelegate {
public:
    explicit ChipDelegate(ChipFlowView* view) : QStyledItemDelegate(view), m_view(view) {}

    // Made once per palette: a frame paints hundreds of chips.
    const ChipColors& colors(const QPalette& palette) const
    {
        const QRgb highlight = palette.color(QPalette::Highlight).rgba();
        const QRgb window = palette.color(QPalette::Window).rgba();
        if (!m_colors || highlight != m_colorsHighlight || window != m_colorsWindow) {
            m_colors = chipColors(palette);
            m_colorsHighlight = highlight;
            m_colorsWindow = window;
        }
        return *m_colors;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (m_view->rows())
            return {std::max(option.rect.width(), 100), kRowHeight};
        const EntryItemKind kind = kindOf(index);
        if (kind == EntryItemKind::add)
            return {kChipHeight, kChipHeight};
        const int text = metrics(kind == EntryItemKind::label).horizontalAdvance(index.data().toString());
        return {std::min(text + 2 * kChipPadding + 2, kMaxChipWidth), kChipHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const EntryItemKind kind = kindOf(index);
        const QString text = index.data().toString();
        if (m_view->rows()) {
            paintRow(painter, option, index, text);
            painter->restore();
            return;
        }
        const ChipColors& colors = this->colors(option.palette);
        const int group = index.data(EntryItemModel::groupRole).toInt();
        auto [fill, ink] = group >= 0 && group < 4 ? colors.groups[group] : colors.groups[4];
        if (kind == EntryItemKind::add)
            std::tie(fill, ink) = colors.add;
        else if (kind == EntryItemKind::marked)
            std::tie(fill, ink) = colors.marked;
        else if (kind == EntryItemKind::entry)
            fill.setAlphaF(0.45f);
        QRectF box = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 8, 8);
        painter->setFont(chipFont(kind == EntryItemKind::label));
        painter->fillPath(path, fill);
        if (option.state & QStyle::State_Selected) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1.5));
            painter->drawPath(path);
        }
        painter->setPen(ink);
        const QRect textRect = option.rect.adjusted(kChipPadding, 0, -kChipPadding, 0);
        // Only a text longer than the widest chip is shortened (sizeHint gave it the widest).
        const QString shown =
            option.rect.width() >= kMaxChipWidth ? QFontMetrics(painter->font()).elidedText(text, Qt::ElideMiddle, textRect.width()) : text;
        painter->drawText(textRect.adjusted(-2, 0, 2, 0), Qt::AlignCenter | Qt::TextSingleLine, shown);
        painter->restore();
    }

private:
    // The view's font, bold for a group's label.
    QFont chipFont(bool bold) const
    {
        QFont font = m_view->font();
        font.setBold(bold);
        return font;
    }

    // The metrics of both chip fonts, made once per view font: a layout of 100,000
    // chips asks as many sizes.
    const QFontMetrics& metrics(bool bold) const
    {
        if (!m_metrics || m_metricsFont != m_view->font()) {
            m_metricsFont = m_view->font();
            m_metrics.emplace(std::array<QFontMetrics, 2>{QFontMetrics(chipFont(false)), QFontMetrics(chipFont(true))});
        }
        return (*m_metrics)[bold ? 1 : 0];
    }

    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index, const QString& text) const
    {
        const EntryItemKind kind = kindOf(index);
        const QRect rect = option.rect.adjusted(8, 2, -8, -2);
        painter->setPen(option.palette.color(QPalette::Text));
        if (kind == EntryItemKind::add) {
            painter->drawText(rect, Qt::AlignCenter, tr2(QStringLiteral("Add App"), QStringLiteral("添加应用")));
            return;
        }
        const QRect textRect = rect.adjusted(0, 0, -kRowHeight, 0);
        painter->drawText(textRect.adjusted(0, 0, 0, -rect.height() / 2), Qt::AlignLeft | Qt::AlignBottom,
                          option.fontMetrics.elidedText(text, Qt::ElideMiddle, textRect.width()));
        painter->setPen(option.palette.color(QPalette::PlaceholderText));
        painter->drawText(textRect.adjusted(0, rect.height() / 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                          index.data(EntryItemModel::subtitleRole).toString());
        // The delete button: a cross in the row's last square.
        const QRectF cross = QRectF(rect.right() - kRowHeight / 2.0 - 6, rect.center().y() - 6, 12, 12);
        painter->setPen(QPen(option.palette.color(QPalette::Text), 1.6));
        painter->drawLine(cross.topLeft(), cross.bottomRight());
        painter->drawLine(cross.topRight(), cross.bottomLeft());
    }

    ChipFlowView* m_view;
    mutable std::optional<ChipColors> m_colors;
    mutable QFont m_metricsFont;
    mutable std::optional<std::array<QFontMetrics, 2>> m_metrics;
    mutable QRgb m_colorsHighlight = 0;
    mutable QRgb m_colorsWindow = 0;
};

}  // namespace

ChipFlowView::ChipFlowView(QWidget* parent) : QListView(parent)
{
    setItemDelegate(new ChipDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    viewport()->setAutoFillBackground(false);
    setRows(false);
}

void ChipFlowView::setRows(bool rows)
{
    m_rows = rows;
    setViewMode(QListView::ListMode);
    setFlow(rows ? QListView::TopToBottom : QListView::LeftToRight);
    setWrapping(!rows);
    setResizeMode(QListView::Adjust);
    setSpacing(rows ? 0 : 5);
    setUniformItemSizes(rows);
    // Thousands of chips are laid out in steps, so a large delivery never stalls.
    setLayoutMode(QListView::Batched);
    setBatchSize(2000);
    doItemsLayout();
}

void ChipFlowView::setFitsContent(bool fits)
{
    m_fitsContent = fits;
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    updateGeometry();
}

QSize ChipFlowView::sizeHint() const
{
    if (!m_fitsContent || !model())
        return QListView::sizeHint();
    return {QListView::sizeHint().width(), std::max(kChipHeight + 12, contentsSize().height() + 4)};
}

void ChipFlowView::askRemoval(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const EntryItemKind kind = kindOf(index);
    if (kind == EntryItemKind::entry || kind == EntryItemKind::marked)
        emit removeRequested(index.data(EntryItemModel::idRole).toLongLong());
}

void ChipFlowView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!m_rows)
        askRemoval(index);
    event->accept();
}

void ChipFlowView::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid())
        return;
    if (kindOf(index) == EntryItemKind::add) {
        emit addRequested();
        return;
    }
    if (m_rows && event->position().x() >= visualRect(index).right() - kRowHeight - 8)
        askRemoval(index);
}

void ChipFlowView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!index.isValid())
        return;
    const EntryItemKind kind = kindOf(index);
    if (kind != EntryItemKind::entry && kind != EntryItemKind::marked)
        return;
    QMenu menu(this);
    const qint64 id = index.data(EntryItemModel::idRole).toLongLong();
    menu.addAction(tr2(QStringLiteral("Delete"), QStringLiteral("删除")), this, [this, id] { emit removeRequested(id); });
    menu.exec(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : viewport()->mapToGlobal(visualRect(index).bottomLeft()));
}

void ChipFlowView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        askRemoval(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace kaliro::routing
