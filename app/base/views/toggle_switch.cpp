/*
 * Paints a checkable button as a track with a knob whose side, size and colours follow the checked
 * state; the base class handles the clicks.
 */
#include "app/base/views/toggle_switch.h"

#include <QPainter>

namespace kaliro {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    // The inset leaves room for the outline. At 44 by 24 the track is 42 by 22, with radius 11.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    const bool on = isChecked();
    painter.setPen(on ? Qt::NoPen : QPen(p.color(QPalette::Dark), 1.5));
    painter.setBrush(on ? p.color(QPalette::Highlight) : p.color(QPalette::Midlight));
    painter.drawRoundedRect(track, radius, radius);
    const double knob = on ? track.height() - 6 : track.height() - 10;
    // At that size the knob is 16 wide at x 24 when on, 12 wide at x 6 when off.
    const double x = on ? track.right() - 3 - knob : track.left() + 5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on ? p.color(QPalette::HighlightedText) : p.color(QPalette::Dark));
    // Set after the track is drawn, so only the knob fades.
    if (!isEnabled())
        painter.setOpacity(0.38);
    painter.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
}

}  // namespace kaliro
