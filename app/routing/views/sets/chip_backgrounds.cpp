/*
 * Draws a filled rounded rectangle by blitting three cached images. paint() decides whether the
 * slices fit the rectangle exactly; if so it fetches them from slices(), which renders a minimal
 * chip on a miss and cuts it up, and otherwise it draws the shape directly. Both paths go through
 * drawShape(), so they share one outline.
 */
#include "app/routing/views/sets/chip_backgrounds.h"

#include <QPainter>

#include <cmath>

namespace kaliro::routing {
namespace {

// Each end holds its corner's curve; the column after it is the straight part.
constexpr int kEndWidth = ChipBackgrounds::kRadius + 1;

// The chip's shape, half a pixel inside its rect so its edges fall on pixel centres.
void drawShape(QPainter& painter, const QRectF& rect)
{
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), ChipBackgrounds::kRadius, ChipBackgrounds::kRadius);
}

}  // namespace

const ChipBackgrounds::Slices& ChipBackgrounds::slices(const QColor& fill, int height, int ratio)
{
    // Colour with its alpha takes bits 0 to 31, height bits 32 to 47 and ratio bits 48 to 63, so
    // the three cannot overlap while height and ratio fit 16 bits.
    const quint64 key = quint64(fill.rgba()) | quint64(quint16(height)) << 32 | quint64(quint16(ratio)) << 48;
    auto found = m_slices.find(key);
    if (found != m_slices.end())
        return *found;
    // The shortest chip with both ends and one straight column between them.
    const int width = 2 * kEndWidth + 1;
    QImage chip(width * ratio, height * ratio, QImage::Format_ARGB32_Premultiplied);
    chip.setDevicePixelRatio(ratio);
    chip.fill(Qt::transparent);
    {
        QPainter painter(&chip);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        drawShape(painter, QRectF(0, 0, width, height));
    }
    // Cuts in device pixels, since copy() ignores the pixel ratio: at ratio 2 the middle column is
    // 2 pixels wide, from pixel 18.
    auto slice = [&](int x, int columns) {
        QImage part = chip.copy(x * ratio, 0, columns * ratio, height * ratio);
        part.setDevicePixelRatio(ratio);
        return part;
    };
    // The reference points into the hash, so use it before another insertion.
    return *m_slices.insert(key, Slices{slice(0, kEndWidth), slice(kEndWidth, 1), slice(kEndWidth + 1, kEndWidth)});
}

void ChipBackgrounds::paint(QPainter& painter, const QRect& rect, const QColor& fill)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    const QTransform& moved = painter.transform();
    // Scaling, rotation or a fractional offset would resample the slices and blur their edges or
    // seams.
    const bool onWholePixels = moved.type() <= QTransform::TxTranslate && moved.dx() == std::round(moved.dx()) &&
                               moved.dy() == std::round(moved.dy()) && ratio == std::round(ratio);
    if (rect.width() <= 2 * kEndWidth || !onWholePixels) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        drawShape(painter, rect);
        painter.restore();
        return;
    }
    const Slices& parts = slices(fill, rect.height(), int(ratio));
    painter.drawImage(rect.topLeft(), parts.start);
    painter.drawImage(QRect(rect.left() + kEndWidth, rect.top(), rect.width() - 2 * kEndWidth, rect.height()), parts.middle);
    // QRect::right() is the last column inside, hence the + 1.
    painter.drawImage(QPoint(rect.right() + 1 - kEndWidth, rect.top()), parts.end);
}

}  // namespace kaliro::routing
