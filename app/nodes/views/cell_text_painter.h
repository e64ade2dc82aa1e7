#pragma once

#include <QFont>
#include <QRect>
#include <QString>

class QPainter;

namespace kaliro::nodes {

// Draws `text` in at most `maxLines` lines inside `rect`, vertically centred: the
// font shrinks from its size one pixel at a time down to `minPixelSize` until the
// text fits, and what still does not fit is elided on the last line.
void drawFittedText(QPainter* painter, const QRect& rect, const QString& text, QFont font, int minPixelSize, int maxLines);

}  // namespace kaliro::nodes
