/*
 * Translates between a stored DNS server and the texts of its form, and supplies the built-in
 * servers. The constructor spreads a server's config over the text fields according to its kind.
 * buildConfig() goes the other way: it starts from an empty config, checks the fields that matter
 * for the chosen kind, stores their normalized form and returns the config only when no message
 * was set. Address lists and pools travel as one comma-separated text in both directions.
 */
#include "app/routing/control/dns_server_form_state.h"

#include "app/base/localization.h"
#include "app/routing/rules/address_validation.h"
#include "app/routing/rules/built_in_rules.h"

#include <QStringList>
#include <QUrl>

#include <functional>

namespace kaliro::routing {
namespace {

store::DnsServer defaultServer(const char* name, zuel::DnsServerConfig config)
{
    store::DnsServer row;
    row.id = 0;
    row.name = QString::fromUtf8(name);
    row.dnsServer = std::move(config);
    return row;
}

zuel::DnsServerConfig plainServer(std::initializer_list<const char*> addresses, bool useDefaultDns)
{
    zuel::DnsServerConfig config;
    // mutable_plaindnsserver() selects the plain case on its first use, and each address is
    // appended, so the order given here is the order stored.
    for (const char* address : addresses)
        config.mutable_plaindnsserver()->add_addresses(address);
    if (useDefaultDns)
        config.mutable_plaindnsserver()->set_usedefaultdns(true);
    return config;
}

QString joined(const google::protobuf::RepeatedPtrField<std::string>& parts)
{
    QStringList texts;
    for (const std::string& part : parts)
        texts << QString::fromStdString(part);
    return texts.join(QLatin1Char(','));
}

QString emptyText() { return tr2(QStringLiteral("Empty"), QStringLiteral("空")); }

// Every part of the text split at "," in the form `normalize` stores it; none (and
// the message) when the text is empty or a part fails. Parts are not trimmed: a blank
// after a comma or a comma at the end fails.
std::optional<QStringList> splitAndNormalize(const QString& text, const std::function<std::optional<QString>(const QString&)>& normalize,
                                             const QString& invalid, QString& error)
{
    if (text.isEmpty()) {
        error = emptyText();
        return std::nullopt;
    }
    QStringList parts;
    for (const QString& part : text.split(QLatin1Char(','))) {
        std::optional<QString> normal = normalize(part);
        if (!normal) {
            error = invalid;
            return std::nullopt;
        }
        parts << *normal;
    }
    return parts;
}

QString invalidAddressText() { return tr2(QStringLiteral("Invalid Address"), QStringLiteral("地址有误")); }

}  // namespace

const QList<store::DnsServer>& defaultDnsServers()
{
    // Built on the first call and shared from then on. Callers that want to add servers must copy
    // the list, as the form and list models do.
    static const QList<store::DnsServer> servers = [] {
        zuel::DnsServerConfig fake;
        for (const zuel::FakeDnsServer::PoolConfig& pool : defaultFakeDnsPools())
            *fake.mutable_fakednsserver()->add_poolconfigs() = pool;
        // DnsServerListModel::kDefaultCount must equal the number of entries here: it takes
        // positions 0 to 2 as defaults and everything from 3 on as the user's.
        return QList<store::DnsServer>{defaultServer(kFakeDnsServerName, std::move(fake)),
                                       defaultServer(kDefaultProxyDnsServerName, plainServer({"1.1.1.1:53"}, false)),
                                       defaultServer(kDefaultDirectDnsServerName, plainServer({"223.5.5.5:53", "1.1.1.1:53"}, true))};
    }();
    return servers;
}

DnsServerFormState::DnsServerFormState(const std::optional<store::DnsServer>& server)
{
    // Without a server the members keep their initial values: empty texts and the plain kind.
    if (!server)
        return;
    const zuel::DnsServerConfig& config = server->dnsServer;
    name = server->name;
    type = dnsServerTypeOf(config);
    clientIp = QString::fromStdString(config.clientip());
    // Only the text of the server's own kind is filled. A fake server leaves `address` empty, and
    // the other kinds leave `pools` empty.
    switch (type) {
    case DnsServerType::fake: {
        QStringList cidrs;
        for (const zuel::FakeDnsServer::PoolConfig& pool : config.fakednsserver().poolconfigs())
            cidrs << QString::fromStdString(pool.cidr());
        pools = cidrs.join(QLatin1Char(','));
        break;
    }
    case DnsServerType::plain: address = joined(config.plaindnsserver().addresses()); break;
    case DnsServerType::doh: address = QString::fromStdString(config.dohdnsserver().url()); break;
    case DnsServerType::tls: address = joined(config.tlsdnsserver().addresses()); break;
    case DnsServerType::quic: address = QString::fromStdString(config.quicdnsserver().address()); break;
    }
}

std::optional<zuel::DnsServerConfig> DnsServerFormState::buildConfig()
{
    // Messages of an earlier attempt must go first, because the final check takes any remaining
    // message as a failure.
    m_errors = {};
    zuel::DnsServerConfig config;
    // No return here: the remaining checks still run, so one attempt can report a bad name and a
    // bad address together.
    if (name.isEmpty())
        m_errors.name = emptyText();
    config.set_name(name.toStdString());

    const auto addressList = [&]() { return splitAndNormalize(address, normalizedHostPort, invalidAddressText(), m_errors.address); };
    switch (type) {
    case DnsServerType::fake:
        if (const auto cidrs =
                splitAndNormalize(pools, normalizedCidr, tr2(QStringLiteral("Invalid CIDR"), QStringLiteral("无效的CIDR")), m_errors.pools))
            for (const QString& cidr : *cidrs)
                config.mutable_fakednsserver()->add_poolconfigs()->set_cidr(cidr.toStdString());
        break;
    case DnsServerType::plain:
        if (const auto addresses = addressList())
            for (const QString& part : *addresses)
                config.mutable_plaindnsserver()->add_addresses(part.toStdString());
        break;
    case DnsServerType::tls:
        if (const auto addresses = addressList())
            for (const QString& part : *addresses)
                config.mutable_tlsdnsserver()->add_addresses(part.toStdString());
        break;
    case DnsServerType::doh:
        // Only what the URI parser refuses fails: neither a scheme nor a host is needed.
        if (address.isEmpty())
            m_errors.address = emptyText();
        else if (!QUrl(address).isValid())
            m_errors.address = tr2(QStringLiteral("Invalid URL"), QStringLiteral("无效的URL"));
        else
            config.mutable_dohdnsserver()->set_url(address.toStdString());
        break;
    case DnsServerType::quic:
        // One address only: the text is not split at commas but goes whole to normalizedHostPort.
        if (address.isEmpty())
            m_errors.address = emptyText();
        else if (const std::optional<QString> hostPort = normalizedHostPort(address))
            config.mutable_quicdnsserver()->set_address(hostPort->toStdString());
        else
            m_errors.address = invalidAddressText();
        break;
    }
    // For the fake kind a client IP left over from another kind is neither checked nor stored. For
    // the others an empty one is allowed, and a bad one still lands in `config`, which the check
    // below then discards.
    if (type != DnsServerType::fake) {
        if (!clientIp.isEmpty() && !isValidIpAddress(clientIp))
            m_errors.clientIp = tr2(QStringLiteral("Invalid IP"), QStringLiteral("无效的IP"));
        config.set_clientip(clientIp.toStdString());
    }
    if (!m_errors.name.isEmpty() || !m_errors.pools.isEmpty() || !m_errors.address.isEmpty() || !m_errors.clientIp.isEmpty())
        return std::nullopt;
    return config;
}

}  // namespace kaliro::routing
