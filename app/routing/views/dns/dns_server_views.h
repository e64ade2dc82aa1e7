#pragma once

#include "app/base/views/card.h"
#include "app/store/rows.h"

#include <QStringList>

#include <functional>
#include <optional>

class QPainter;

namespace kaliro::routing {

// What a tile shows under a server's kind: a label, an optional note and the boxes.
struct DnsServerBody {
    QString label;
    QString note;
    QStringList boxes;
};

// A fake server's body: "Pool" and a box per pool's CIDR.
struct FakeDnsPoolView : DnsServerBody {
    explicit FakeDnsPoolView(const zuel::FakeDnsServer& server);
};
// A plain, tls, doh or quic server's body: "Address", the default-NIC note when
// `useDefaultDns`, then a box per address.
struct DefaultNicDnsView : DnsServerBody {
    DefaultNicDnsView(const QStringList& addresses, bool useDefaultDns);
};
// The body of the config's kind; none for a config without a case.
std::optional<DnsServerBody> dnsServerBody(const zuel::DnsServerConfig& config);

// One server of the DNS section: its name in bold, its kind, its body and its client
// IP, painted by the tile itself (one widget however much it shows: the section holds
// hundreds). A user's server (`onEdit` given) opens for editing when tapped and has a
// delete button in its top-right corner; a default one does neither.
class DnsServerTile : public Card {
    Q_OBJECT
public:
    DnsServerTile(const store::DnsServer& server, std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return QSize(300, heightForWidth(300)); }
    QSize minimumSizeHint() const override { return QSize(60, heightForWidth(60)); }
    bool hasDeleteButton() const { return bool(m_onDelete); }
    // Where the delete button is; empty for a default server.
    QRect deleteButtonRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Paints (with a painter) or only measures; the height used at `width`.
    int arrange(int width, QPainter* painter) const;

    QString m_name;
    QString m_type;
    std::optional<DnsServerBody> m_body;
    QString m_clientIp;
    std::function<void()> m_onEdit;
    std::function<void()> m_onDelete;
};

}  // namespace kaliro::routing
