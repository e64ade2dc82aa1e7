#pragma once

#include <QColor>
#include <QHash>
#include <QImage>

class QPainter;
class QRect;

namespace kaliro::routing {

// Paints the chips' rounded backgrounds as three slices (the two rounded ends and a
// column stretched between them), each drawn once per colour, height and pixel ratio.
// Qt's raster engine hands the fill of a shape of more than about a hundred spans,
// every antialiased chip, to the global thread pool and waits for it: a frame of 200
// chips took 10 ms, longer while the pool was busy. An image is drawn on the painting
// thread. Made and used on one thread.
class ChipBackgrounds {
public:
    static constexpr int kRadius = 8;

    // `rect` on whole pixels; a fractional pixel ratio or a chip too narrow for its
    // ends is drawn as a shape.
    void paint(QPainter& painter, const QRect& rect, const QColor& fill);

private:
    struct Slices {
        QImage start, middle, end;
    };
    const Slices& slices(const QColor& fill, int height, int ratio);

    QHash<quint64, Slices> m_slices;  // by colour, height and ratio
};

}  // namespace kaliro::routing
