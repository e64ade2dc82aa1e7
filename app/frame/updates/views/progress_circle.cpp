/*
 * Draws a three-quarter ring and turns it by timer: each timeout advances the angle and asks for
 * the repaint that reads it. Showing starts the timer and hiding stops it, so a hidden circle
 * causes no wake-ups.
 */
#include "app/frame/updates/views/progress_circle.h"

#include <QPainter>

namespace kaliro::frame {
namespace {

constexpr int kStepDegrees = 30;
constexpr std::chrono::milliseconds kStepInterval{80};

}  // namespace

ProgressCircle::ProgressCircle(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
    m_turn.setInterval(kStepInterval);
    connect(&m_turn, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 make a turn, and the remainder wraps 330 + 30 to 0.
        m_degrees = (m_degrees + kStepDegrees) % 360;
        update();
    });
}

void ProgressCircle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::Highlight), 2.0);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The inset keeps the round-capped stroke inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    // Qt's angles are in sixteenths of a degree, counter-clockwise.
    painter.drawArc(ring, -m_degrees * 16, 270 * 16);
}

void ProgressCircle::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_turn.start();
}

void ProgressCircle::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_turn.stop();
}

}  // namespace kaliro::frame
