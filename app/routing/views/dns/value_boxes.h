#pragma once

#include <QList>
#include <QRect>
#include <QStringList>

class QFontMetrics;
class QPainter;
class QPalette;

namespace kaliro::routing {

// Texts in small bordered boxes, left to right from `origin`, wrapping onto further
// lines within `width`; a text wider than the whole line is elided in its box. Returns
// the height used (0 for none) and, when asked, each box and the text it shows.
int arrangeValueBoxes(const QStringList& texts, const QFontMetrics& metrics, int width, QList<QRect>* boxes = nullptr,
                      QStringList* shown = nullptr);
// Paints them with their top left at `origin`; the height used.
int paintValueBoxes(QPainter& painter, const QPalette& palette, const QStringList& texts, QPoint origin, int width);

}  // namespace kaliro::routing
