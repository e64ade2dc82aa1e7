/*
 * Paints a start and stop button by hand from the core's status and turns clicks into connect or
 * disconnect events. A status from the feed goes through showStatus(), which replaces the stored
 * look that painting, size and enabled state depend on. A click goes the other way through press()
 * and leaves the look as it is; a new look comes with the next status.
 */
#include "app/frame/home/views/connection_button.h"

#include "app/base/views/theme_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace kaliro::frame {
namespace {

using core_control::ZuelStatus;

constexpr int kIconSize = 24;
constexpr int kShadow = 2;  // room below a raised button for its shadow

// Blends each channel from a towards b and drops alpha; amountOfB must lie between 0 and 1. With
// 255, 0 and 0.16 a channel becomes 255 - 40.8, cut to 214.
QColor mix(const QColor& a, const QColor& b, double amountOfB)
{
    const auto channel = [amountOfB](int x, int y) { return static_cast<int>(x + (y - x) * amountOfB); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()));
}

QString iconName(ConnectionContent content)
{
    switch (content) {
    case ConnectionContent::idleIcon: return QStringLiteral("connection_idle");
    case ConnectionContent::connectedIcon: return QStringLiteral("connection_connected");
    case ConnectionContent::unknownIcon: return QStringLiteral("connection_unknown");
    // The ring is drawn as an arc in paintEvent(), so it has no icon name.
    case ConnectionContent::progressRing: break;
    }
    return {};
}

}  // namespace

ConnectionButton::ConnectionButton(Size size, bool raised, core_control::ZuelStatusFeed status, ProxyEventSink send,
                                   QWidget* parent)
    : QAbstractButton(parent), m_size(size), m_raised(raised), m_send(std::move(send))
{
    setObjectName(QStringLiteral("connectionButton"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_ring.setStartValue(0.0);
    m_ring.setEndValue(360.0);
    m_ring.setDuration(1100);
    m_ring.setLoopCount(-1);
    connect(&m_ring, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, &ConnectionButton::press);
    // The unknown look is set while m_status stays empty, so even a first status of unknown gets
    // past the comparison in showStatus().
    m_look = connectionLook(ZuelStatus::unknown);
    setEnabled(false);
    m_subscription = status.subscribe(this, [this](ZuelStatus value) { showStatus(value); });
}

void ConnectionButton::showStatus(ZuelStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    m_look = connectionLook(status);
    setEnabled(m_look.pressable);
    setToolTip(m_size == Size::large ? QString() : m_look.label);
    setAccessibleName(m_look.label);
    runRing();
    // Only the large button's size hint contains the label's width.
    if (m_size == Size::large)
        updateGeometry();
    update();
}

void ConnectionButton::press()
{
    if (!m_look.pressable || !m_status || !m_send)
        return;
    if (*m_status == ZuelStatus::disconnected)
        m_send(core_control::ConnectEvent{});
    else if (*m_status == ZuelStatus::connected)
        m_send(core_control::DisconnectEvent{});
}

void ConnectionButton::runRing()
{
    // The ring turns only while it can be seen.
    if (m_look.content == ConnectionContent::progressRing && isVisible())
        m_ring.start();
    else
        m_ring.stop();
}

void ConnectionButton::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    // A progress status that arrived while the button was hidden did not start the ring, so the
    // check is made again here.
    runRing();
}

void ConnectionButton::hideEvent(QHideEvent* event)
{
    QAbstractButton::hideEvent(event);
    // A minimised window gets a hide event while isVisible() stays true, so the ring is stopped
    // directly instead of through runRing().
    m_ring.stop();
}

void ConnectionButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ConnectionButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

int ConnectionButton::diameter() const { return m_size == Size::small ? 40 : 56; }

QSize ConnectionButton::sizeHint() const
{
    const int shadow = m_raised ? kShadow : 0;
    if (m_size != Size::large)
        return {diameter(), diameter() + shadow};
    QFont bold = font();
    bold.setWeight(QFont::Medium);
    const int textWidth = QFontMetrics(bold).horizontalAdvance(m_look.label);
    // The left margin 16, gap 12 and right margin 20 must match paintEvent(). A label 60 wide
    // gives 132 by 56, or 58 high when raised.
    return {16 + kIconSize + 12 + textWidth + 20, 56 + shadow};
}

void ConnectionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    // Taking the Active group keeps the colours when the window loses focus.
    const QColor primary = p.color(QPalette::Active, QPalette::Highlight);
    const QColor background = m_look.activePair ? primary : mix(p.color(QPalette::Window), primary, 0.16);
    const QColor foreground = m_look.activePair ? p.color(QPalette::Active, QPalette::HighlightedText) : primary;

    const QRectF body(0, 0, width(), height() - (m_raised ? kShadow : 0));
    const double radius = m_size == Size::small ? 12 : 16;
    if (m_raised) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(body.translated(0, 1.5), radius, radius);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(body, radius, radius);
    if (m_hovered && isEnabled()) {
        QColor overlay = foreground;
        overlay.setAlphaF(0.08F);
        painter.setBrush(overlay);
        painter.drawRoundedRect(body, radius, radius);
    }

    const bool extended = m_size == Size::large;
    const QRectF content = extended ? QRectF(16, (body.height() - kIconSize) / 2, kIconSize, kIconSize)
                                    : QRectF((body.width() - kIconSize) / 2, (body.height() - kIconSize) / 2, kIconSize, kIconSize);
    if (m_look.content == ConnectionContent::progressRing) {
        const double ring = m_size == Size::small ? 18 : 20;
        const QRectF arc(content.center().x() - ring / 2, content.center().y() - ring / 2, ring, ring);
        painter.setPen(QPen(foreground, 2.5, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // drawArc() counts in sixteenths of a degree, counterclockwise; the minus makes the ring
        // turn clockwise. A value of 90 gives -1440, and the span of 270 degrees leaves a quarter
        // open.
        const int start = static_cast<int>(-m_ring.currentValue().toDouble() * 16);
        painter.drawArc(arc, start, 270 * 16);
    } else {
        painter.drawPixmap(content.toRect(), themedIcon(iconName(m_look.content), foreground, kIconSize).pixmap(kIconSize, kIconSize));
    }
    if (extended) {
        QFont bold = font();
        bold.setWeight(QFont::Medium);
        painter.setFont(bold);
        painter.setPen(foreground);
        // At the hinted width of 132 the text starts at 52 and gets 132 - 72 = 60, just the
        // label's width.
        const QRectF text(content.right() + 12, 0, body.width() - content.right() - 12 - 20, body.height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, m_look.label);
    }
}

}  // namespace kaliro::frame
