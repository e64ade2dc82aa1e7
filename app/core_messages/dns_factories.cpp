/*
 * Builds DNS server settings, moving the caller's strings in and touching an optional field only
 * when the enum argument asks for it.
 */
#include "app/core_messages/dns_factories.h"

#include <utility>

namespace kaliro::core_messages {

zuel::PlainDnsServer makePlainDnsServer(std::vector<std::string> addresses, DefaultDns defaultDns)
{
    zuel::PlainDnsServer server;
    // Order and duplicates are kept; an empty vector gives a server without addresses.
    for (std::string& address : addresses)
        server.add_addresses(std::move(address));
    if (defaultDns == DefaultDns::preferred)
        server.set_usedefaultdns(true);
    return server;
}

zuel::FakeDnsServer_PoolConfig makeFakeDnsPoolConfig(std::string cidr, PoolSize size)
{
    zuel::FakeDnsServer_PoolConfig pool;
    pool.set_cidr(std::move(cidr));
    if (size == PoolSize::standard)
        pool.set_lrusize(kFakeDnsLruSize);
    return pool;
}

} // namespace kaliro::core_messages
