#pragma once

#include "app/routing/rules/dns_servers.h"
#include "app/store/rows.h"

#include <QList>
#include <QString>

#include <optional>

namespace kaliro::routing {

// The three servers every mode can name, shown before the user's: "Fake DNS Server",
// "Default Proxy DNS Server" and "Default Direct DNS Server". In memory only (id 0);
// each config sets only its server case.
const QList<store::DnsServer>& defaultDnsServers();

// The messages under the DNS server form's fields, empty where the check passed.
struct DnsServerFormErrors {
    QString name;
    QString pools;
    QString address;
    QString clientIp;
};

// The DNS server form without widgets: the texts typed, the kind chosen (plain for a
// new server) and the checks of Save. One address text serves plain, doh, tls and
// quic, so switching among them keeps it.
class DnsServerFormState {
public:
    // Filled from `server`; none: a new server.
    explicit DnsServerFormState(const std::optional<store::DnsServer>& server = std::nullopt);

    QString name;
    QString pools;
    QString address;
    QString clientIp;
    DnsServerType type = DnsServerType::plain;

    // Runs the checks of the fields the kind shows and sets their messages; the config
    // as stored when all pass: pools as address, "/" and decimal prefix, addresses as
    // host, ":" and decimal port, the DoH address as typed.
    std::optional<zuel::DnsServerConfig> buildConfig();
    const DnsServerFormErrors& errors() const { return m_errors; }

private:
    DnsServerFormErrors m_errors;
};

}  // namespace kaliro::routing
