/*
 * Overlays the parent with a dimming layer and slides a panel in from the right.
 * openPanelGeometry() gives the resting place of the panel, and opening, resizing and the test for
 * outside presses all rely on it. An event filter on the parent keeps the overlay's size equal to
 * the parent's.
 */
#include "app/frame/views/side_drawer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include <algorithm>

namespace kaliro::frame {
namespace {
constexpr int kSlideMilliseconds = 250;
// The share of the shadow colour laid over the content while the drawer is open.
constexpr double kScrimOpacity = 0.32;
}  // namespace

SideDrawer::SideDrawer(QWidget* parent) : QWidget(parent), m_slide(new QPropertyAnimation(this))
{
    setObjectName(QStringLiteral("sideDrawer"));
    m_slide->setPropertyName("pos");
    m_slide->setDuration(kSlideMilliseconds);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    // The parent must not be null; its resize events arrive only through this filter.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

void SideDrawer::setPanel(QWidget* panel)
{
    m_panel = panel;
    panel->setParent(this);
    panel->setGeometry(openPanelGeometry());
    panel->show();
}

void SideDrawer::open()
{
    if (isOpen())
        return;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    if (!m_panel)
        return;
    const QRect target = openPanelGeometry();
    m_panel->setGeometry(target);
    m_slide->stop();
    m_slide->setTargetObject(m_panel);
    // Starts just past the right edge: with a drawer 1000 wide and a panel 300 wide, x runs from
    // 1000 to 700.
    m_slide->setStartValue(QPoint(width(), target.y()));
    m_slide->setEndValue(target.topLeft());
    m_slide->start();
}

void SideDrawer::close()
{
    m_slide->stop();
    hide();
}

bool SideDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        if (m_panel) {
            // A slide still running would go on to the end position of the old size.
            m_slide->stop();
            m_panel->setGeometry(openPanelGeometry());
        }
    }
    return false;
}

void SideDrawer::mousePressEvent(QMouseEvent* event)
{
    // Presses the panel leaves unhandled reach the drawer too, hence the position check below;
    // accepting keeps them from the widget underneath.
    event->accept();
    // Where the panel ends up, also while it still slides in.
    if (!openPanelGeometry().contains(event->position().toPoint()))
        close();
}

void SideDrawer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor scrim = palette().color(QPalette::Shadow);
    scrim.setAlphaF(static_cast<float>(kScrimOpacity));
    painter.fillRect(rect(), scrim);
}

QRect SideDrawer::openPanelGeometry() const
{
    if (!m_panel)
        return {};
    // A panel of a fixed width keeps it; another one takes the width it asks for.
    const int wanted = m_panel->minimumWidth() > 0 ? m_panel->minimumWidth() : m_panel->sizeHint().width();
    // The panel never exceeds the drawer: one wanting 360 in a drawer 300 wide fills it from x =
    // 0.
    const int panelWidth = std::min(wanted, width());
    return QRect(width() - panelWidth, 0, panelWidth, height());
}

}  // namespace kaliro::frame
