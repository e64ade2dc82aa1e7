#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;

namespace kaliro::nodes {

// The lines `text` takes at `font` in `width`: at most `maxLines`, broken at word
// boundaries (anywhere in a word longer than the width, and between CJK characters),
// the last one elided at the right when the rest does not fit.
QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines);

// Draws `text` at `font` inside `rect`, vertically centred, in at most `maxLines`
// lines and no more than the rect's height holds (always one), the last elided.
void drawElidedText(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, int maxLines);

// As drawElidedText, but the font first shrinks from its size one pixel at a time
// down to `minPixelSize` until the text fits.
void drawFittedText(QPainter* painter, const QRect& rect, const QString& text, QFont font, int minPixelSize, int maxLines);

}  // namespace kaliro::nodes
