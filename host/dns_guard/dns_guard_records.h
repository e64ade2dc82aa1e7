#pragma once

#include "host/dns_guard/filtering_records.h"

#include <cstdint>

namespace kaliro::dns_guard {

// The keys of the guard's provider and sublayer; fixed, so that a later start finds (and
// reuses) the ones an earlier session left.
inline constexpr FilteringGuid kDnsGuardProviderKey{0xF767313D, 0x67B0, 0x4BB0, {0xAD, 0x4A, 0x1D, 0x9A, 0x08, 0x66, 0x4C, 0x11}};
inline constexpr FilteringGuid kDnsGuardSublayerKey{0xC84DC26E, 0x7500, 0x45AE, {0x8C, 0xDF, 0x5B, 0x69, 0xCC, 0x4D, 0x10, 0x52}};

// The filtering session's transaction wait: a filtering engine held by another party
// must not hold the UI thread for good.
inline constexpr std::uint32_t kDnsGuardTransactionWaitMs = 5000;

// The remote port the filters block.
inline constexpr std::uint16_t kDnsPort = 53;

// The records the guard adds, built apart from the calls so they can be checked alone.
SessionRecord dnsGuardSession();
ProviderRecord dnsGuardProvider();
SublayerRecord dnsGuardSublayer();
// Blocks connections to remote port 53 of every program but the one with `ownAppId`,
// unless they go through interface `interfaceIndex`.
FilterRecord dnsGuardFilter(FilteringLayer layer, FilteringAppId ownAppId, std::uint32_t interfaceIndex);

}  // namespace kaliro::dns_guard
