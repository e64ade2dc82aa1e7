#include "app/nodes/views/cell_text_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace kaliro::nodes {
namespace {

// Lays the text out in lines of `width`; false when it needs more than `maxLines`.
bool layOut(QTextLayout& layout, int width, int maxLines)
{
    layout.beginLayout();
    int lines = 0;
    bool fits = true;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (++lines > maxLines) {
            fits = false;
            break;
        }
        line.setLineWidth(width);
    }
    layout.endLayout();
    return fits;
}

}  // namespace

void drawFittedText(QPainter* painter, const QRect& rect, const QString& text, QFont font, int minPixelSize, int maxLines)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    int size = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    for (;; --size) {
        font.setPixelSize(size);
        QTextLayout layout(text, font);
        layout.setTextOption(wrap);
        if (layOut(layout, rect.width(), maxLines) || size <= minPixelSize)
            break;
    }
    painter->save();
    painter->setFont(font);
    const QFontMetrics metrics(font);
    // Every line but the last whole; the last takes the rest, elided.
    QTextLayout layout(text, font);
    layout.setTextOption(wrap);
    layout.beginLayout();
    QStringList lines;
    int start = 0;
    for (int i = 0; i < maxLines - 1; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        start = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (start < text.size())
        lines << metrics.elidedText(text.mid(start).trimmed(), Qt::ElideRight, rect.width());
    lines.removeAll(QString());
    const int height = metrics.lineSpacing() * static_cast<int>(lines.size());
    int y = rect.top() + (rect.height() - height) / 2;
    painter->setClipRect(rect, Qt::IntersectClip);
    for (const QString& line : lines) {
        painter->drawText(QRect(rect.left(), y, rect.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
    painter->restore();
}

}  // namespace kaliro::nodes
