/*
 * Maps kinds of DNS server to names, maps stored configs to kinds, and holds the default fake DNS
 * pools. Plain is the fallback in both mappings.
 */
#include "app/routing/rules/dns_servers.h"

namespace kaliro::routing {

QString dnsServerTypeName(DnsServerType type)
{
    switch (type) {
    case DnsServerType::fake: return QStringLiteral("fake");
    case DnsServerType::plain: return QStringLiteral("plain");
    case DnsServerType::doh: return QStringLiteral("doh");
    case DnsServerType::tls: return QStringLiteral("tls");
    case DnsServerType::quic: return QStringLiteral("quic");
    }
    // Reached for a value outside the enum; the switch covers all five kinds and has no default.
    return QStringLiteral("plain");
}

DnsServerType dnsServerTypeOf(const zuel::DnsServerConfig& config)
{
    if (config.has_fakednsserver())
        return DnsServerType::fake;
    if (config.has_plaindnsserver())
        return DnsServerType::plain;
    if (config.has_dohdnsserver())
        return DnsServerType::doh;
    if (config.has_tlsdnsserver())
        return DnsServerType::tls;
    if (config.has_quicdnsserver())
        return DnsServerType::quic;
    return DnsServerType::plain;
}

const std::vector<zuel::FakeDnsServer::PoolConfig>& defaultFakeDnsPools()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and callers share one list.
    static const std::vector<zuel::FakeDnsServer::PoolConfig> pools = [] {
        std::vector<zuel::FakeDnsServer::PoolConfig> list;
        for (const char* cidr : {"198.18.0.0/15", "fc00::/18"}) {
            zuel::FakeDnsServer::PoolConfig pool;
            pool.set_cidr(cidr);
            pool.set_lrusize(65535);
            list.push_back(std::move(pool));
        }
        return list;
    }();
    return pools;
}

}  // namespace kaliro::routing
