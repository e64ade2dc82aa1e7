/*
 * Draws cell text within a rectangle, wrapped to a limited number of lines and elided at the end.
 * drawFittedText first shrinks the font until the text fits or the minimum size is reached, then
 * hands over to drawElidedText, which centres the lines from elidedLines vertically. Measuring and
 * drawing share one wrap option, so both break lines at the same places.
 */
#include "app/nodes/views/cell_text_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace kaliro::nodes {
namespace {

QTextOption wrapOption()
{
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return wrap;
}

// Lays the text out in lines of `width`; false when it needs more than `maxLines`.
bool fitsIn(const QString& text, const QFont& font, int width, int maxLines)
{
    QTextLayout layout(text, font);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    int lines = 0;
    bool fits = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A line beyond the limit proves that text is left over, so the rest need not be laid out.
        if (++lines > maxLines) {
            fits = false;
            break;
        }
        line.setLineWidth(width);
    }
    layout.endLayout();
    return fits;
}

// The most lines of `font` that `height` holds, at least one and at most `maxLines`.
int linesThatFit(const QFont& font, int height, int maxLines)
{
    // The inner maxima prevent a division by zero and keep the clamp's bounds in order. A height
    // of 40 with a spacing of 16 holds 2 lines.
    return std::clamp(height / std::max(1, QFontMetrics(font).lineSpacing()), 1, std::max(1, maxLines));
}

}  // namespace

QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    if (text.isEmpty() || width <= 0 || maxLines < 1)
        return {};
    // Every line but the last whole; the last takes the rest, elided.
    QTextLayout layout(text, font);
    layout.setTextOption(wrapOption());
    layout.beginLayout();
    QStringList lines;
    qsizetype start = 0;
    // With `maxLines` 1 this loop does not run, `start` stays 0 and the whole text goes to the
    // elided line.
    for (int i = 0; i < maxLines - 1; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        start = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (start < text.size())
        lines << QFontMetrics(font).elidedText(text.mid(start).trimmed(), Qt::ElideRight, width);
    // Trimming can leave lines empty, so text of spaces alone yields no lines.
    lines.removeAll(QString());
    return lines;
}

void drawElidedText(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, int maxLines)
{
    const QStringList lines = elidedLines(text, font, rect.width(), linesThatFit(font, rect.height(), maxLines));
    if (lines.isEmpty())
        return;
    painter->save();
    painter->setFont(font);
    const QFontMetrics metrics(font);
    const int height = metrics.lineSpacing() * static_cast<int>(lines.size());
    // Two lines of 16 in a height of 40 start 4 pixels below the top.
    int y = rect.top() + (rect.height() - height) / 2;
    // Intersecting keeps a clip the caller has already set.
    painter->setClipRect(rect, Qt::IntersectClip);
    for (const QString& line : lines) {
        painter->drawText(QRect(rect.left(), y, rect.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
    painter->restore();
}

void drawFittedText(QPainter* painter, const QRect& rect, const QString& text, QFont font, int minPixelSize, int maxLines)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    // pixelSize() is -1 for a font set in points; QFontInfo then gives the size in use.
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    for (;; --size) {
        font.setPixelSize(size);
        // The line limit is worked out again for each size, since a smaller font may allow another
        // line. At the minimum size the loop ends even if the text does not fit, and the rest is
        // elided.
        if (fitsIn(text, font, rect.width(), linesThatFit(font, rect.height(), maxLines)) || size <= minPixelSize)
            break;
    }
    drawElidedText(painter, rect, text, font, maxLines);
}

}  // namespace kaliro::nodes
