/*
 * Paints a 270-degree arc that a timer turns by 30 degrees every 50 ms, a full turn in 600 ms,
 * with the show and hide events starting and stopping the timer.
 */
#include "app/base/views/busy_spinner.h"

#include <QPainter>

namespace kaliro {

BusySpinner::BusySpinner(int diameter, QWidget* parent) : QWidget(parent), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn.setInterval(50);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 30) % 360;
        update();
    });
}

void BusySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A diameter of 32 gives a stroke of 4; below 24 it stays at 2.
    const int stroke = std::max(2, m_diameter / 8);
    painter.setPen(QPen(palette().color(QPalette::Highlight), stroke, Qt::SolidLine, Qt::RoundCap));
    // The pen straddles the outline, so without the inset the widget's edge would cut it off.
    const QRectF arc = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Angles are in sixteenths of a degree and grow counter-clockwise, so the negative start turns
    // the arc clockwise.
    painter.drawArc(arc, -m_phase * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void BusySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

}  // namespace kaliro
