#pragma once

#include "app/base/views/result_form.h"
#include "app/routing/control/dns_server_form_state.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace kaliro::routing {

// The form of one DNS server (none: a new one) over DnsServerFormState: name, kind and
// the kind's field, and the client IP for every kind but fake. Its result is the
// config as stored; checks run only at Save.
class DnsServerForm : public QWidget, public ResultForm<zuel::DnsServerConfig> {
public:
    explicit DnsServerForm(const std::optional<store::DnsServer>& server, QWidget* parent = nullptr);

    std::optional<zuel::DnsServerConfig> buildResult() override { return buildConfig(); }
    std::optional<zuel::DnsServerConfig> buildConfig();
    const DnsServerFormState& state() const { return m_state; }
    // As choosing the entry in the kind menu.
    void chooseType(DnsServerType type);

private:
    void showType();
    void showErrors();

    DnsServerFormState m_state;
    QLineEdit* m_name;
    QLabel* m_nameError;
    QComboBox* m_type;
    QWidget* m_poolsBlock;
    QLineEdit* m_pools;
    QLabel* m_poolsError;
    QLabel* m_addressLabel;
    QLineEdit* m_address;
    QLabel* m_addressHelp;
    QLabel* m_addressError;
    QWidget* m_addressBlock;
    QWidget* m_clientIpBlock;
    QLineEdit* m_clientIp;
    QLabel* m_clientIpError;
};

}  // namespace kaliro::routing
