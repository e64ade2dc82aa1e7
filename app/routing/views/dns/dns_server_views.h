#pragma once

#include "app/base/views/card.h"
#include "app/store/rows.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class QToolButton;

namespace kaliro::routing {

// The body of a fake server's tile: "Pool" and a box per pool's CIDR.
class FakeDnsPoolView : public QWidget {
public:
    explicit FakeDnsPoolView(const zuel::FakeDnsServer& server, QWidget* parent = nullptr);
};

// The body of a plain, tls, doh or quic server's tile: "Address", the default-NIC note
// when `useDefaultDns`, then a box per address.
class DefaultNicDnsView : public QWidget {
public:
    DefaultNicDnsView(const QStringList& addresses, bool useDefaultDns, QWidget* parent = nullptr);
};

// The body a server's tile shows for its kind; none for a config without a case.
QWidget* newDnsServerBody(const zuel::DnsServerConfig& config, QWidget* parent);

// One server of the DNS section: its name in bold, its kind, its body and its client
// IP. A user's server (`onEdit` given) opens for editing when tapped and carries a
// delete button in its top-right corner; a default one does neither.
class DnsServerTile : public Card {
    Q_OBJECT
public:
    DnsServerTile(const store::DnsServer& server, std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QToolButton* deleteButton() const { return m_delete; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onEdit;
    QToolButton* m_delete = nullptr;
};

}  // namespace kaliro::routing
