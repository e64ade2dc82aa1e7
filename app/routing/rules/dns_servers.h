#pragma once

#include "zuel/dns.pb.h"

#include <QString>

#include <vector>

namespace kaliro::routing {

// The kinds of DNS server the user can make, in the order the form offers them.
enum class DnsServerType { fake, plain, doh, tls, quic };

inline constexpr DnsServerType kDnsServerTypes[] = {DnsServerType::fake, DnsServerType::plain, DnsServerType::doh, DnsServerType::tls,
                                                    DnsServerType::quic};

// The value name shown for a kind, the same in every language ("fake", "plain", ...).
QString dnsServerTypeName(DnsServerType type);

// The kind of a stored server: the first case set in the order fake, plain, doh, tls,
// quic; a server with no case set counts as plain.
DnsServerType dnsServerTypeOf(const zuel::DnsServerConfig& config);

// The address pools of the built-in fake DNS server: "198.18.0.0/15" and "fc00::/18",
// each remembering up to 65535 names.
const std::vector<zuel::FakeDnsServer::PoolConfig>& defaultFakeDnsPools();

}  // namespace kaliro::routing
