/*
 * Flows short texts into bordered boxes, line by line. Painting first runs the measuring function
 * with the painter's current font, so both give the same height when the caller measures with that
 * font too.
 */
#include "app/routing/views/dns/value_boxes.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace kaliro::routing {
namespace {

constexpr int kPadding = 6;
constexpr int kGap = 4;

}  // namespace

int arrangeValueBoxes(const QStringList& texts, const QFontMetrics& metrics, int width, QList<QRect>* boxes, QStringList* shown)
{
    const int boxHeight = metrics.height() + 4;
    // Leaves at least one pixel for text between the paddings, however narrow the width.
    const int limit = std::max(2 * kPadding + 1, width);
    int x = 0;
    int y = 0;
    for (const QString& text : texts) {
        const int advance = metrics.horizontalAdvance(text);
        const int boxWidth = std::min(limit, advance + 2 * kPadding);
        // With width 100, font height 16 and advances 30, 40 and 20, the boxes are 42, 52 and 32
        // wide. The second ends at 46 + 52 = 98 and fits; the third would end at 134 and wraps to
        // y 24, for a total height of 44. Testing x > 0 keeps an overlong text from leaving an
        // empty line above it.
        if (x > 0 && x + boxWidth > limit) {
            x = 0;
            y += boxHeight + kGap;
        }
        if (boxes)
            boxes->append(QRect(x, y, boxWidth, boxHeight));
        // Elided only when it does not fit: elidedText measures a little wider than
        // horizontalAdvance and would cut texts that do.
        if (shown)
            shown->append(advance <= boxWidth - 2 * kPadding ? text : metrics.elidedText(text, Qt::ElideMiddle, boxWidth - 2 * kPadding));
        x += boxWidth + kGap;
    }
    return texts.isEmpty() ? 0 : y + boxHeight;
}

int paintValueBoxes(QPainter& painter, const QPalette& palette, const QStringList& texts, QPoint origin, int width)
{
    QList<QRect> boxes;
    QStringList shown;
    const int height = arrangeValueBoxes(texts, painter.fontMetrics(), width, &boxes, &shown);
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QRect box = boxes[i].translated(origin);
        painter.setPen(QPen(palette.color(QPalette::Mid), 1));
        // The half-pixel inset keeps the one-pixel border inside the box.
        painter.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.setPen(palette.color(QPalette::Text));
        painter.drawText(box.adjusted(kPadding, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, shown[i]);
    }
    return height;
}

}  // namespace kaliro::routing
