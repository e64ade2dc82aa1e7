/*
 * Draws a full-width button with a label on the left and an arrow on the right. Enter and leave
 * events record the hover state and request a repaint, and paintEvent picks the background from
 * it.
 */
#include "app/frame/settings/advanced/views/proxy_share_tile.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"

#include <QPainter>

namespace kaliro::frame {

namespace {

constexpr int kPadding = 16;
constexpr int kArrow = 20;

}  // namespace

ProxyShareTile::ProxyShareTile(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("proxyShareTile"));
    setText(tr2(QStringLiteral("Proxy Share"), QStringLiteral("代理共享")));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ProxyShareTile::sizeHint() const
{
    // Three paddings cover the left edge, the gap before the arrow and the right edge. The height
    // is at least 56: a font 20 high gives 56, one 40 high gives 64.
    return {fontMetrics().horizontalAdvance(text()) + 3 * kPadding + kArrow, std::max(56, fontMetrics().height() + 24)};
}

void ProxyShareTile::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ProxyShareTile::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ProxyShareTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    // Pressed wins over hovered; with neither, no background is drawn.
    if (isDown() || m_hovered) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.color(isDown() ? QPalette::Button : QPalette::Midlight));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
    }
    // At 300 by 56 the arrow starts at x 264 and y 18, and the label spans 16 to 248, leaving 16
    // between them.
    const QRect arrow(width() - kPadding - kArrow, (height() - kArrow) / 2, kArrow, kArrow);
    const QRect label = rect().adjusted(kPadding, 0, -(2 * kPadding + kArrow), 0);
    painter.setPen(p.color(QPalette::WindowText));
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(text(), Qt::ElideRight, label.width()));
    themedIcon(QStringLiteral("forward"), p.color(QPalette::WindowText), kArrow).paint(&painter, arrow);
}

}  // namespace kaliro::frame
