#pragma once

#include "zuel/dns.pb.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kaliro::core_messages {

// The one pool size the application ever stores.
inline constexpr std::uint32_t kFakeDnsLruSize = 65535;

enum class DefaultDns { unused, preferred };

// With DefaultDns::preferred the server asks the default interface's DNS servers
// first; otherwise useDefaultDns stays unset (false is never stored).
zuel::PlainDnsServer makePlainDnsServer(std::vector<std::string> addresses, DefaultDns defaultDns = DefaultDns::unused);

enum class PoolSize { unset, standard };

// PoolSize::standard stores kFakeDnsLruSize; otherwise lruSize stays unset.
zuel::FakeDnsServer_PoolConfig makeFakeDnsPoolConfig(std::string cidr, PoolSize size = PoolSize::unset);

} // namespace kaliro::core_messages
