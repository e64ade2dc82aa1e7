/*
 * Draws one DNS server as a single self-painted card and reports taps on it. dnsServerBody reduces
 * the different kinds of config to one shape of label, note and boxes, which the tile stores when
 * it is built. Measuring and painting run through the same arrange method, so the height given to
 * the layout agrees with what is drawn. Taps are told apart by position, using the same rectangle
 * that places the delete icon.
 */
#include "app/routing/views/dns/dns_server_views.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/routing/rules/dns_servers.h"
#include "app/routing/views/dns/value_boxes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QHash>
#include <QLayout>

namespace kaliro::routing {
namespace {

constexpr int kLeft = 12;
constexpr int kRight = 8;
constexpr int kTop = 10;
constexpr int kBottom = 12;
constexpr int kHeaderHeight = 24;
constexpr int kSpacing = 6;

QStringList texts(const google::protobuf::RepeatedPtrField<std::string>& values)
{
    QStringList list;
    for (const std::string& value : values)
        list << QString::fromStdString(value);
    return list;
}

QFont boldFont(QFont font)
{
    font.setBold(true);
    return font;
}

// Needs a font sized in points: pointSizeF() is -1 for one sized in pixels.
QFont smallFont(QFont font)
{
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

}  // namespace

FakeDnsPoolView::FakeDnsPoolView(const zuel::FakeDnsServer& server)
{
    label = QStringLiteral("Pool");
    for (const zuel::FakeDnsServer::PoolConfig& pool : server.poolconfigs())
        boxes << QString::fromStdString(pool.cidr());
}

DefaultNicDnsView::DefaultNicDnsView(const QStringList& addresses, bool useDefaultDns)
{
    label = tr2(QStringLiteral("Address"), QStringLiteral("地址"));
    if (useDefaultDns)
        note = tr2(QStringLiteral("Use DNS servers of default NIC. If unable to get the servers, use the following:"),
                   QStringLiteral("使用物理网卡的DNS服务器。如无法获取到物理网卡的DNS服务器，使用以下服务器："));
    boxes = addresses;
}

// The two view types add no fields to DnsServerBody, so nothing is lost when they are cut down to
// it on return.
std::optional<DnsServerBody> dnsServerBody(const zuel::DnsServerConfig& config)
{
    switch (config.serverKind_case()) {
    case zuel::DnsServerConfig::kFakeDnsServer: return FakeDnsPoolView(config.fakednsserver());
    case zuel::DnsServerConfig::kPlainDnsServer:
        return DefaultNicDnsView(texts(config.plaindnsserver().addresses()), config.plaindnsserver().usedefaultdns());
    case zuel::DnsServerConfig::kTlsDnsServer: return DefaultNicDnsView(texts(config.tlsdnsserver().addresses()), false);
    case zuel::DnsServerConfig::kDohDnsServer: return DefaultNicDnsView({QString::fromStdString(config.dohdnsserver().url())}, false);
    case zuel::DnsServerConfig::kQuicDnsServer: return DefaultNicDnsView({QString::fromStdString(config.quicdnsserver().address())}, false);
    case zuel::DnsServerConfig::SERVERKIND_NOT_SET: break;
    }
    return std::nullopt;
}

// The tile copies what it shows and does not follow later changes to the server; the list replaces
// the tile instead.
DnsServerTile::DnsServerTile(const store::DnsServer& server, std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent)
    : Card(parent), m_name(server.name), m_type(dnsServerTypeName(dnsServerTypeOf(server.dnsServer))),
      m_body(dnsServerBody(server.dnsServer)), m_clientIp(QString::fromStdString(server.dnsServer.clientip())), m_onEdit(std::move(onEdit)),
      m_onDelete(std::move(onDelete))
{
    // The tile paints its content: the card's column would only hide its height for a width.
    delete layout();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(m_name);
    setAccessibleName(m_name);
    if (m_onEdit)
        setCursor(Qt::PointingHandCursor);
}

QRect DnsServerTile::deleteButtonRect() const
{
    if (!m_onDelete)
        return {};
    return QRect(width() - kRight - kHeaderHeight, kTop, kHeaderHeight, kHeaderHeight);
}

int DnsServerTile::heightForWidth(int width) const { return arrange(width, nullptr); }

// y runs down the tile, and each part moves it on by its own height plus kSpacing whether or not a
// painter is given. A step taken in one mode alone would make the measured and painted heights
// differ.
int DnsServerTile::arrange(int width, QPainter* painter) const
{
    const int inner = std::max(1, width - kLeft - kRight);
    const QFont base = font();
    const QFontMetrics metrics(base);
    const QFontMetrics small(smallFont(base));
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    int y = kTop;
    // Text that does not wrap is elided to the inner width. The line at kTop also gives up
    // kHeaderHeight when there is a delete button: at width 300 inner is 280, so the name gets 256
    // and ends at 12 + 256 = 268, just where the button begins.
    const auto line = [&](const QString& text, const QFont& font, const QColor& color, int height,
                          int flags = Qt::AlignVCenter | Qt::AlignLeft) {
        if (painter) {
            painter->setFont(font);
            painter->setPen(color);
            const QFontMetrics fm(font);
            const QString shown = flags & Qt::TextWordWrap
                                      ? text
                                      : fm.elidedText(text, Qt::ElideRight, inner - (y == kTop && m_onDelete ? kHeaderHeight : 0));
            painter->drawText(QRect(kLeft, y, inner, height), flags, shown);
        }
        y += height + kSpacing;
    };
    const auto boxes = [&](const QStringList& values) {
        if (painter) {
            // paintValueBoxes measures with the painter's font, so that has to be the base font
            // used by the measuring branch.
            painter->setFont(base);
            y += paintValueBoxes(*painter, palette(), values, QPoint(kLeft, y), inner) + kSpacing;
        } else {
            y += arrangeValueBoxes(values, metrics, inner) + kSpacing;
        }
    };
    line(m_name, boldFont(base), palette().color(QPalette::WindowText), kHeaderHeight);
    line(m_type, base, secondary, metrics.height());
    if (m_body) {
        line(m_body->label, base, secondary, metrics.height());
        if (!m_body->note.isEmpty()) {
            // The note's height must be found with the width and font it is drawn in; 10000 merely
            // leaves room for the wrapped lines.
            const int height = small.boundingRect(QRect(0, 0, inner, 10000), Qt::TextWordWrap, m_body->note).height();
            line(m_body->note, smallFont(base), secondary, height, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
        }
        boxes(m_body->boxes);
    }
    if (!m_clientIp.isEmpty()) {
        line(QStringLiteral("Client IP"), base, secondary, metrics.height());
        boxes({m_clientIp});
    }
    // Takes back the spacing after the last part. With just a name and a kind, and a font height
    // of 16, y ends at 10 + 30 + 22 = 62 and the result is 62 - 6 + 12 = 68.
    return y - kSpacing + kBottom;
}

void DnsServerTile::paintEvent(QPaintEvent* event)
{
    Card::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    arrange(width(), &painter);
    if (m_onDelete) {
        // One icon per text colour, shared by every tile (a theme change brings another).
        static QHash<QRgb, QIcon> icons;
        const QColor color = palette().color(QPalette::Text);
        auto icon = icons.find(color.rgba());
        if (icon == icons.end())
            icon = icons.insert(color.rgba(), themedIcon(QStringLiteral("close"), color, 18));
        // Trimming 3 pixels from each side of the 24-pixel button leaves the 18 pixels the icon
        // was requested at.
        icon->paint(&painter, deleteButtonRect().adjusted(3, 3, -3, -3));
    }
}

void DnsServerTile::mouseReleaseEvent(QMouseEvent* event)
{
    Card::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // A release outside the tile does nothing, so a press can be called off by dragging away.
    if (event->button() != Qt::LeftButton || !rect().contains(at))
        return;
    // The delete button lies inside the tile, so it is tested first; otherwise a tap on it would
    // open the editor.
    if (m_onDelete && deleteButtonRect().contains(at))
        m_onDelete();
    else if (m_onEdit)
        m_onEdit();
}

}  // namespace kaliro::routing
