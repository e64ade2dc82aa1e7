/*
 * Paints the live state of one server and offers its shutdown and restart buttons. The status card
 * keeps no state of its own: each change in the controller calls follow(), which shows or hides
 * "Retry" and asks for a repaint, and paintEvent() reads the controller again. "Retry" goes back
 * to the controller as an event. The action buttons are independent of the monitor; each swaps
 * with a spinner while its call runs.
 */
#include "app/servers/views/server_status_card.h"

#include "app/base/app_logger.h"
#include "app/base/error.h"
#include "app/base/futures.h"
#include "app/base/localization.h"
#include "app/base/notifier.h"
#include "app/base/views/busy_spinner.h"
#include "app/base/views/theme_icons.h"
#include "app/servers/server_calls.h"
#include "app/servers/server_gauges.h"
#include "app/servers/server_monitor_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace kaliro::servers {

namespace {

constexpr int kBandHeight = 52;
constexpr int kGauge = 44;
constexpr int kRing = 7;  // the ring's width

void paintGauge(QPainter& p, const QRect& box, const GaugeReading& reading, const QString& label, const QPalette& palette)
{
    // Restored at the end; otherwise the smaller font set here would shrink again with each of the
    // three gauges.
    p.save();
    // A stroke is centred on its path, so the path is moved in by half the ring's width: 3.5 on
    // each side leaves 37, and the stroke fills the 44 exactly.
    const QRectF ring = QRectF(box.left(), box.top(), kGauge, kGauge).adjusted(kRing / 2.0, kRing / 2.0, -kRing / 2.0, -kRing / 2.0);
    QPen track(palette.color(QPalette::Midlight), kRing, Qt::SolidLine, Qt::RoundCap);
    p.setPen(track);
    p.drawEllipse(ring);
    // Skipped at zero, where the round cap could still leave a dot. Angles are in sixteenths of a
    // degree and negative is clockwise: 0.25 gives -1440, a quarter from the left to the top.
    if (reading.fraction > 0) {
        QPen fill(reading.color, kRing, Qt::SolidLine, Qt::RoundCap);
        p.setPen(fill);
        // From the left (180°), clockwise.
        p.drawArc(ring, 180 * 16, -int(reading.fraction * 360 * 16));
    }
    QFont centre = p.font();
    centre.setPointSizeF(std::max(7.0, centre.pointSizeF() - 1.5));
    centre.setWeight(QFont::DemiBold);
    p.setFont(centre);
    p.setPen(palette.color(QPalette::Text));
    p.drawText(QRect(box.left(), box.top(), kGauge, kGauge), Qt::AlignCenter, reading.centreText);
    // Taken from the centre font, so the label has the same reduced size: 9 gives 7.5 for both.
    QFont small = p.font();
    small.setWeight(QFont::Normal);
    small.setPointSizeF(std::max(7.0, small.pointSizeF()));
    p.setFont(small);
    p.setPen(palette.color(QPalette::PlaceholderText));
    // 8 wider than the ring on either side, for labels longer than it: 60 in all, about the 59
    // from one gauge to the next.
    p.drawText(QRect(box.left() - 8, box.top() + kGauge + 2, kGauge + 16, 16), Qt::AlignHCenter | Qt::AlignTop, label);
    p.restore();
}

}  // namespace

// The controller is held by reference and must outlive any use of the card. The closing follow()
// picks up the state it already has, since stateChanged reports later changes only.
ServerStatusCard::ServerStatusCard(ServerMonitorController& controller, QWidget* parent) : QWidget(parent), m_controller(controller)
{
    m_retry = new QPushButton(tr2(QStringLiteral("Retry"), QStringLiteral("重试")), this);
    m_retry->setObjectName(QStringLiteral("retryMonitor"));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_controller.add(RetryMonitoringEvent{}); });
    connect(&m_controller, &ServerMonitorController::stateChanged, this, &ServerStatusCard::follow);
    follow();
}

QSize ServerStatusCard::sizeHint() const { return QSize(250, 74); }

void ServerStatusCard::follow()
{
    const bool failed = std::holds_alternative<ServerMonitorError>(m_controller.state());
    m_retry->setVisible(failed);
    if (failed) {
        // Sized first, because the centring uses the button's width.
        m_retry->adjustSize();
        m_retry->move((width() - m_retry->width()) / 2, 26);
    }
    update();
}

void ServerStatusCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const ServerMonitorState& state = m_controller.state();
    if (std::holds_alternative<ServerMonitorConnecting>(state)) {
        p.setPen(pal.color(QPalette::PlaceholderText));
        p.drawText(QRect(0, 0, width(), kBandHeight), Qt::AlignCenter, tr2(QStringLiteral("Connecting"), QStringLiteral("连接中")));
        return;
    }
    if (std::holds_alternative<ServerMonitorError>(state)) {
        // follow() may have run before the layout gave the card its width, so the button is
        // centred again here.
        m_retry->move((width() - m_retry->width()) / 2, 24);
        p.setPen(pal.color(QPalette::Text));
        p.drawText(QRect(0, 0, width(), 22), Qt::AlignCenter, tr2(QStringLiteral("Failed to connect"), QStringLiteral("连接失败")));
        return;
    }
    // std::get throws on another alternative, so a state added to the variant needs its own branch
    // above.
    const zuel::api::MonitorServerResponse& s = std::get<ServerMonitorData>(state).sample;
    // A sample without total memory has no figures to show, and the card stays blank.
    if (s.totalmemory() == 0)
        return;
    int x = 0;
    paintGauge(p, QRect(x, 0, kGauge, kGauge), cpuGauge(s), QStringLiteral("CPU"), pal);
    x += kGauge + 15;
    paintGauge(p, QRect(x, 0, kGauge, kGauge), memoryGauge(s), tr2(QStringLiteral("Memory"), QStringLiteral("内存")), pal);
    x += kGauge + 15;
    paintGauge(p, QRect(x, 0, kGauge, kGauge), storageGauge(s), tr2(QStringLiteral("Storage"), QStringLiteral("空间")), pal);
    // The gauges start at 0, 59 and 118, which puts the speed lines at 176.
    x += kGauge + 14;
    QFont speedFont = p.font();
    speedFont.setPointSizeF(std::max(7.0, speedFont.pointSizeF() - 1));
    p.setFont(speedFont);
    const QFontMetrics metrics(speedFont);
    const int line = std::max(16, metrics.height());
    // Centres two lines and a gap of 4 against the rings: with lines of 16, top is (44 - 32 - 4) /
    // 2 = 4 and the second line starts at 24.
    const int top = (kGauge - 2 * line - 4) / 2;
    themedIcon(QStringLiteral("servers/upload"), QColor(0x21, 0x96, 0xF3), 14).paint(&p, QRect(x, top + (line - 14) / 2, 14, 14));
    themedIcon(QStringLiteral("servers/download"), QColor(0xE9, 0x1E, 0x63), 14)
        .paint(&p, QRect(x, top + line + 4 + (line - 14) / 2, 14, 14));
    p.setPen(pal.color(QPalette::Text));
    const int textLeft = x + 18;
    // Text starts at 194, so a card 258 wide leaves 64 and longer rates are elided. A card
    // narrower than 194 gets 0, not a negative width.
    const int textWidth = std::max(0, width() - textLeft);
    // Outgoing traffic stands beside the upload icon, incoming beside the download icon below.
    p.drawText(QRect(textLeft, top, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(formatByteRate(s.netoutspeed()) + QStringLiteral("/s"), Qt::ElideRight, textWidth));
    p.drawText(QRect(textLeft, top + line + 4, textWidth, line), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(formatByteRate(s.netinspeed()) + QStringLiteral("/s"), Qt::ElideRight, textWidth));
}

ServerActionButtons::ServerActionButtons(ServerCalls& calls, store::SshServer server, QWidget* parent)
    : QWidget(parent), m_calls(calls), m_server(std::move(server))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QColor ink = palette().color(QPalette::ButtonText);
    auto makeButton = [&](const char* icon, const QString& tip, const char* name) {
        // The round icon button: the plain button's padding would not fit in 32.
        auto* b = new QToolButton(this);
        b->setProperty("variant", QStringLiteral("icon"));
        b->setIcon(themedIcon(QLatin1String(icon), ink, 16));
        b->setObjectName(QLatin1String(name));
        b->setIconSize(QSize(16, 16));
        b->setFixedSize(32, 32);
        b->setToolTip(tip);
        row->addWidget(b);
        return b;
    };
    auto makeBusy = [&] {
        auto* box = new QWidget(this);
        // The same 32 square as the button it replaces, so the row does not shift when they swap.
        box->setFixedSize(32, 32);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new BusySpinner(12, box), 0, Qt::AlignCenter);
        row->addWidget(box);
        return box;
    };
    m_shutdown = makeButton("servers/power", tr2(QStringLiteral("Shut down"), QStringLiteral("关机")), "shutdownServer");
    m_shutdownBusy = makeBusy();
    m_restart = makeButton("servers/restart", tr2(QStringLiteral("Restart"), QStringLiteral("重启")), "restartServer");
    m_restartBusy = makeBusy();
    row->addStretch();
    connect(m_shutdown, &QToolButton::clicked, this, [this] { run(false); });
    connect(m_restart, &QToolButton::clicked, this, [this] { run(true); });
    refresh();
}

void ServerActionButtons::refresh()
{
    // Each button and its spinner are shown in turn, never together, which keeps a running action
    // from being clicked again.
    m_shutdown->setVisible(!m_shuttingDown);
    m_shutdownBusy->setVisible(m_shuttingDown);
    m_restart->setVisible(!m_restarting);
    m_restartBusy->setVisible(m_restarting);
}

void ServerActionButtons::run(bool restart)
{
    // The two actions have separate flags, so one running does not block the other.
    bool& busy = restart ? m_restarting : m_shuttingDown;
    if (busy)
        return;
    // Set before the call goes out, so another run() of the same action returns above until the
    // outcome arrives.
    busy = true;
    refresh();
    const QFuture<void> call = restart ? m_calls.restartServer(m_server) : m_calls.shutdownServer(m_server);
    // The callback captures the choice and picks the flag again, as the local reference is not
    // captured.
    whenFinished(call, this, [this, restart](Outcome<void> outcome) {
        // A failure is logged and shown; success is silent. Both clear the flag, or the spinner
        // would stay for good.
        if (!outcome.ok()) {
            const QString text = errorText(outcome.error);
            appLogger().log(LogLevel::debug, restart ? QStringLiteral("restart server error") : QStringLiteral("shutdown server error"),
                            text);
            showSnackbar(text);
        }
        (restart ? m_restarting : m_shuttingDown) = false;
        refresh();
    });
}

}  // namespace kaliro::servers
