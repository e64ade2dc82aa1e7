#include "app/routing/views/dns/dns_server_views.h"

#include "app/base/localization.h"
#include "app/base/views/theme_icons.h"
#include "app/routing/rules/dns_servers.h"
#include "app/routing/views/dns/value_boxes.h"
#include "app/routing/views/rule_form/form_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace kaliro::routing {
namespace {

constexpr int kHeaderHeight = 24;

// The server's name in one line, elided to the width it gets, whole in its tooltip.
class ServerName : public QWidget {
public:
    ServerName(const QString& name, QWidget* parent) : QWidget(parent), m_name(name)
    {
        QFont bold = font();
        bold.setBold(true);
        setFont(bold);
        setToolTip(name);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setAccessibleName(name);
    }
    // As high as the delete button, so tiles with and without it line up.
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(m_name), kHeaderHeight); }
    QSize minimumSizeHint() const override { return QSize(0, kHeaderHeight); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(m_name, Qt::ElideRight, width()));
    }

private:
    QString m_name;
};

QVBoxLayout* column(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

QStringList texts(const google::protobuf::RepeatedPtrField<std::string>& values)
{
    QStringList list;
    for (const std::string& value : values)
        list << QString::fromStdString(value);
    return list;
}

}  // namespace

FakeDnsPoolView::FakeDnsPoolView(const zuel::FakeDnsServer& server, QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = column(this);
    layout->addWidget(plainLabel(QStringLiteral("Pool"), "secondary", this));
    QStringList cidrs;
    for (const zuel::FakeDnsServer::PoolConfig& pool : server.poolconfigs())
        cidrs << QString::fromStdString(pool.cidr());
    layout->addWidget(new ValueBoxes(cidrs, this));
}

DefaultNicDnsView::DefaultNicDnsView(const QStringList& addresses, bool useDefaultDns, QWidget* parent) : QWidget(parent)
{
    QVBoxLayout* layout = column(this);
    layout->addWidget(plainLabel(tr2(QStringLiteral("Address"), QStringLiteral("地址")), "secondary", this));
    if (useDefaultDns)
        layout->addWidget(plainLabel(tr2(QStringLiteral("Use DNS servers of default NIC. If unable to get the servers, use the following:"),
                                         QStringLiteral("使用物理网卡的DNS服务器。如无法获取到物理网卡的DNS服务器，使用以下服务器：")),
                                     "small", this));
    layout->addWidget(new ValueBoxes(addresses, this));
}

QWidget* newDnsServerBody(const zuel::DnsServerConfig& config, QWidget* parent)
{
    switch (config.serverKind_case()) {
    case zuel::DnsServerConfig::kFakeDnsServer: return new FakeDnsPoolView(config.fakednsserver(), parent);
    case zuel::DnsServerConfig::kPlainDnsServer:
        return new DefaultNicDnsView(texts(config.plaindnsserver().addresses()), config.plaindnsserver().usedefaultdns(), parent);
    case zuel::DnsServerConfig::kTlsDnsServer: return new DefaultNicDnsView(texts(config.tlsdnsserver().addresses()), false, parent);
    case zuel::DnsServerConfig::kDohDnsServer:
        return new DefaultNicDnsView({QString::fromStdString(config.dohdnsserver().url())}, false, parent);
    case zuel::DnsServerConfig::kQuicDnsServer:
        return new DefaultNicDnsView({QString::fromStdString(config.quicdnsserver().address())}, false, parent);
    case zuel::DnsServerConfig::SERVERKIND_NOT_SET: break;
    }
    return nullptr;
}

DnsServerTile::DnsServerTile(const store::DnsServer& server, std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent)
    : Card(parent), m_onEdit(std::move(onEdit))
{
    body()->setContentsMargins(12, 10, 8, 12);
    body()->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new ServerName(server.name, this), 1);
    if (onDelete) {
        m_delete = new QToolButton(this);
        m_delete->setObjectName(QStringLiteral("deleteDnsServer"));
        m_delete->setProperty("variant", QStringLiteral("plainIcon"));
        m_delete->setIcon(themedIcon(QStringLiteral("close"), palette().color(QPalette::Text), 18));
        m_delete->setIconSize(QSize(18, 18));
        m_delete->setFixedSize(kHeaderHeight, kHeaderHeight);
        m_delete->setCursor(Qt::PointingHandCursor);
        m_delete->setToolTip(tr2(QStringLiteral("Delete"), QStringLiteral("删除")));
        connect(m_delete, &QToolButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
        header->addWidget(m_delete, 0, Qt::AlignTop);
    }
    body()->addLayout(header);
    body()->addWidget(plainLabel(dnsServerTypeName(dnsServerTypeOf(server.dnsServer)), "secondary", this));
    if (QWidget* serverBody = newDnsServerBody(server.dnsServer, this))
        body()->addWidget(serverBody);
    if (const QString clientIp = QString::fromStdString(server.dnsServer.clientip()); !clientIp.isEmpty()) {
        body()->addWidget(plainLabel(QStringLiteral("Client IP"), "secondary", this));
        body()->addWidget(new ValueBoxes({clientIp}, this));
    }
    if (m_onEdit)
        setCursor(Qt::PointingHandCursor);
}

int DnsServerTile::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void DnsServerTile::mouseReleaseEvent(QMouseEvent* event)
{
    Card::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_onEdit && rect().contains(event->position().toPoint()))
        m_onEdit();
}

}  // namespace kaliro::routing
