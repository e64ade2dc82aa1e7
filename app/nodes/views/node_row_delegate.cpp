/*
 * Draws one table cell per paint call straight from the model's row, choosing the drawing by the
 * column. paint looks up node and column in the NodeTableModel, then hands over to helpers for
 * text, results, icons, spinner or switch, which share the painter it saves first and restores
 * last. The flag cache fills while painting, and the spinner's angle is the phase set from outside
 * beforehand. Icon colours are read from the application palette once, at construction, while text
 * colours follow the option's palette on each call.
 */
#include "app/nodes/views/node_row_delegate.h"

#include "app/base/views/theme_icons.h"
#include "app/nodes/node_list/node_labels.h"
#include "app/nodes/views/cell_text_painter.h"
#include "app/nodes/views/column_layout.h"
#include "app/nodes/views/node_cell_text.h"
#include "app/nodes/views/node_icons.h"
#include "app/nodes/views/node_table_model.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

namespace kaliro::nodes {
namespace {

constexpr int kCellPadding = 4;
constexpr int kFlagSize = 24;
constexpr int kIconSize = 16;
constexpr int kMarkerSize = 14;
constexpr int kProtocolMinPixels = 12;
// Height of the name's area above the protocol label; the label gets what the row has left.
constexpr int kRemarkProtocolNameHeight = 33;
// Units and the failure word: small and secondary beside the values.
constexpr int kUnitPixels = 11;
constexpr int kUnitGap = 2;
// The usable mark is green on either theme; the scheme has no role for "good".
const QColor kUsableColor(0x2e, 0x9d, 0x4f);

// Works on a copy, so the family of the view's font carries over while size and weight are
// replaced: a bold base comes out normal unless a weight is passed.
QFont pixelFont(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}

// Measures with the same font it draws with, so the ellipsis falls where the rect ends. The
// painter's state is saved because font and pen would otherwise leak into the next drawing.
void drawLine(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    painter->save();
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(rect, alignment, QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
    painter->restore();
}

// A value with its unit, centred: on one line when both fit the cell, else the unit
// below the value.
void drawResult(QPainter* painter, const QRect& cell, const ResultText& result, const QFont& valueFont, const QFont& unitFont,
                const QColor& valueColor, const QColor& unitColor)
{
    if (result.isEmpty())
        return;
    const QFontMetrics valueMetrics(valueFont);
    const QFontMetrics unitMetrics(unitFont);
    const int valueWidth = valueMetrics.horizontalAdvance(result.value);
    const int unitWidth = unitMetrics.horizontalAdvance(result.unit);
    const QRect inner = cell.adjusted(2, 0, -2, 0);
    // The gap counts towards the fit. In a cell 60 wide, inner is 56: a value of 30 and a unit of
    // 20 need 52, fit, and start 2 in from inner's left; a unit of 26 would need 58 and goes below
    // the value.
    if (valueWidth + kUnitGap + unitWidth <= inner.width()) {
        const int left = inner.left() + (inner.width() - valueWidth - kUnitGap - unitWidth) / 2;
        // Both on the value's baseline, neither elided: they fit.
        const int baseline = cell.top() + (cell.height() + valueMetrics.ascent() - valueMetrics.descent()) / 2;
        // In a cell 40 high from y 0, an ascent of 12 and a descent of 4 put the baseline at (40 +
        // 12 - 4) / 2 = 24, so the value spans 12 to 28, centred on 20.
        painter->save();
        painter->setFont(valueFont);
        painter->setPen(valueColor);
        painter->drawText(QPoint(left, baseline), result.value);
        painter->setFont(unitFont);
        painter->setPen(unitColor);
        painter->drawText(QPoint(left + valueWidth + kUnitGap, baseline), result.unit);
        painter->restore();
        return;
    }
    // The two lines are centred as one block: heights of 17 and 13 in a cell 52 high start at 11.
    // Each line is elided on its own if it is still too wide.
    const int height = valueMetrics.height() + unitMetrics.height();
    const int top = cell.top() + (cell.height() - height) / 2;
    drawLine(painter, QRect(inner.left(), top, inner.width(), valueMetrics.height()), result.value, valueFont, valueColor, Qt::AlignCenter);
    drawLine(painter, QRect(inner.left(), top + valueMetrics.height(), inner.width(), unitMetrics.height()), result.unit, unitFont,
             unitColor, Qt::AlignCenter);
}

}  // namespace

NodeRowDelegate::NodeRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent), m_flags(QApplication::palette().color(QPalette::Dark)),
      m_usable(themedIcon(icons::usable, kUsableColor, kIconSize)),
      m_unusable(themedIcon(icons::unusable, QApplication::palette().color(QPalette::Dark), kIconSize)),
      m_marker(themedIcon(icons::marker, QApplication::palette().color(QPalette::Highlight), kMarkerSize))
{}

// QRect::center rounds down for even sizes, which the + 1 makes up for. A cell 40 wide from x 0
// has its centre at 19, so the box starts at 19 - 9 + 1 = 11 and leaves 11 pixels free on either
// side.
QRect NodeRowDelegate::checkBoxRect(const QRect& cell)
{
    constexpr int kBox = 18;
    return QRect(cell.center().x() - kBox / 2 + 1, cell.center().y() - kBox / 2 + 1, kBox, kBox);
}

// Every row is equally high, whatever its node holds.
QSize NodeRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {40, kNodeRowHeight}; }

void NodeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const NodeTableModel*>(index.model());
    // The index must come from the NodeTableModel itself. Through a proxy model the cast fails and
    // the cell stays blank.
    if (!model)
        return;
    const store::OutboundHandler& node = *model->rowAt(index.row());
    const Col column = model->columnAt(index.column());
    const QPalette& palette = option.palette;
    const QColor text = palette.color(QPalette::Text);
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    const QRect cell = option.rect;
    const QRect inner = cell.adjusted(kCellPadding, 0, -kCellPadding, 0);
    const QFont base = pixelFont(option.font, 14);
    // Matched by the restore at the end. The branches below leave by break, not return, so it is
    // reached and the view's next cell gets the painter unchanged.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(text);
    switch (column) {
    case Col::select: {
        QStyleOptionButton box;
        box.rect = checkBoxRect(cell);
        // The box shows the node's own mark, not the view's selection. Without State_Enabled the
        // style would draw it greyed out.
        box.state = QStyle::State_Enabled | (node.marked ? QStyle::State_On : QStyle::State_Off);
        box.palette = palette;
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
        break;
    }
    case Col::countryIcon: {
        const QPixmap flag = m_flags.flag(node.countryCode, {kFlagSize, kFlagSize}, painter->device()->devicePixelRatioF());
        // The pixmap's pixel ratio is divided out here: 48 device pixels at ratio 2 count as 24 in
        // the painter's coordinates, which is what centring needs.
        const QSizeF size = flag.deviceIndependentSize();
        painter->drawPixmap(QPointF(cell.center().x() + 1 - size.width() / 2, cell.center().y() + 1 - size.height() / 2), flag);
        break;
    }
    // Names keep the row's font: a long one is elided, its tooltip shows it whole.
    case Col::remark: drawElidedText(painter, inner, nodeName(node), base, 2); break;
    case Col::remarkProtocol: {
        // In a cell 52 high from y 0 the name takes y 2 to 34, and the label starts at 34 with a
        // height of 51 - 34 - 2 = 15.
        const QRect nameRect(inner.left(), inner.top() + 2, inner.width(), kRemarkProtocolNameHeight);
        drawElidedText(painter, nameRect, nodeName(node), base, 2);
        const QRect labelRect(inner.left(), nameRect.bottom(), inner.width(), inner.bottom() - nameRect.bottom() - 2);
        drawLine(painter, labelRect, protocolLabel(node), pixelFont(option.font, 11), secondary, Qt::AlignLeft | Qt::AlignTop);
        break;
    }
    case Col::address: drawLine(painter, inner, nodeAddressText(node), base, text); break;
    // The model reads this text from the node's config; asking it keeps the cell and its tooltip
    // the same.
    case Col::sni: drawLine(painter, inner, index.data().toString(), base, text); break;
    case Col::protocol: drawFittedText(painter, inner, protocolLabel(node), base, kProtocolMinPixels, 2); break;
    // A running test comes first and hides the last outcome, then the failure word, then the mark.
    // A node without a mark leaves the cell blank.
    case Col::usable:
        if (node.latencyTesting)
            paintSpinner(painter, cell, 12, palette.color(QPalette::Highlight));
        else if (model->showsLatencyFailure(index.row(), column))
            drawLine(painter, cell, latencyFailedText(), pixelFont(option.font, kUnitPixels), secondary, Qt::AlignCenter);
        else if (const UsableMark mark = usableMark(node); mark != UsableMark::none)
            paintIcon(painter, cell, mark == UsableMark::usable ? m_usable : m_unusable, kIconSize);
        break;
    case Col::speed:
    case Col::ping:
        // Each column watches its own test, so a speed test leaves the ping readable and the other
        // way round.
        if (column == Col::speed ? node.speedTesting : node.latencyTesting)
            paintSpinner(painter, cell, 16, palette.color(QPalette::Highlight));
        else if (model->showsLatencyFailure(index.row(), column))
            drawLine(painter, cell, latencyFailedText(), pixelFont(option.font, kUnitPixels), secondary, Qt::AlignCenter);
        else
            drawResult(painter, cell, column == Col::speed ? speedResult(node) : pingResult(node), base,
                       pixelFont(option.font, kUnitPixels), text, secondary);
        break;
    case Col::active: paintSwitch(painter, cell, node.selected, palette); break;
    }
    // Drawn after the cell's content so that it lies on top, at the left edge of whichever column
    // comes first.
    if (index.column() == 0 && model->showsMarker(index.row()))
        paintIcon(painter, QRect(cell.left(), cell.top(), kMarkerSize, cell.height()), m_marker, kMarkerSize);
    painter->restore();
}

// Draws three quarters of a circle. Qt counts angles in sixteenths of a degree, anticlockwise from
// three o'clock, so the negated phase turns the arc clockwise: phase 90 starts it at six o'clock.
// The pen is 2 wide and centred on the outline, so insetting the box by 1 keeps the stroke inside
// the diameter.
void NodeRowDelegate::paintSpinner(QPainter* painter, const QRect& cell, int diameter, const QColor& color) const
{
    const QRectF box(cell.center().x() + 1 - diameter / 2.0, cell.center().y() + 1 - diameter / 2.0, diameter, diameter);
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawArc(box.adjusted(1, 1, -1, -1), -m_spinnerPhase * 16, 270 * 16);
}

void NodeRowDelegate::paintSwitch(QPainter* painter, const QRect& cell, bool on, const QPalette& palette) const
{
    // A switch at 0.8 of its usual 52 by 32.
    constexpr double kScale = 0.8;
    // Scaled, the track is 41.6 by 25.6 and its radius 12.8. The knob is 19.2 across when on and
    // 12.8 when off.
    const QSizeF track(52 * kScale, 32 * kScale);
    const QRectF rect(cell.center().x() + 1 - track.width() / 2, cell.center().y() + 1 - track.height() / 2, track.width(), track.height());
    const double radius = rect.height() / 2;
    painter->setPen(on ? Qt::NoPen : QPen(palette.color(QPalette::Dark), 2 * kScale));
    painter->setBrush(on ? palette.color(QPalette::Highlight) : palette.color(QPalette::Midlight));
    painter->drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    const double knob = on ? 24 * kScale : 16 * kScale;
    // The knob's centre sits one radius in from the track's end, so it is concentric with the
    // rounded end. QRectF::right is the true edge, without QRect's offset of one.
    const double cx = on ? rect.right() - radius : rect.left() + radius;
    painter->setPen(Qt::NoPen);
    painter->setBrush(on ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Dark));
    painter->drawEllipse(QPointF(cx, rect.center().y()), knob / 2, knob / 2);
}

// Centres as checkBoxRect does: an icon of 16 in a cell 40 wide starts at 19 + 1 - 8 = 12, with 12
// free on either side.
void NodeRowDelegate::paintIcon(QPainter* painter, const QRect& cell, const QIcon& icon, int size) const
{
    const QRect box(cell.center().x() + 1 - size / 2, cell.center().y() + 1 - size / 2, size, size);
    icon.paint(painter, box);
}

}  // namespace kaliro::nodes
