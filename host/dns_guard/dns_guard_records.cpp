#include "host/dns_guard/dns_guard_records.h"

namespace kaliro::dns_guard {

SessionRecord dnsGuardSession()
{
    return {L"Kaliro Disable Default DNS Provider Session", true, kDnsGuardTransactionWaitMs};
}

ProviderRecord dnsGuardProvider()
{
    return {kDnsGuardProviderKey, L"Kaliro Disable Default DNS Provider"};
}

SublayerRecord dnsGuardSublayer()
{
    return {kDnsGuardSublayerKey, L"Kaliro Disable Default DNS Sublayer", kDnsGuardProviderKey, 0};
}

FilterRecord dnsGuardFilter(FilteringLayer layer, FilteringAppId ownAppId, std::uint32_t interfaceIndex)
{
    // A connection is blocked when all three hold, so the program's own traffic (the
    // core's, when it runs inside) and the tunnel's stay free.
    std::vector<FilteringCondition> conditions{
        {FilteringField::ipRemotePort, FilteringMatch::equal, kDnsPort},
        {FilteringField::aleAppId, FilteringMatch::notEqual, ownAppId},
        {FilteringField::interfaceIndex, FilteringMatch::notEqual, interfaceIndex},
    };
    const std::wstring text = L"kaliro block default dns nameserver";
    return {text, text, kDnsGuardProviderKey, layer, kDnsGuardSublayerKey, std::move(conditions), FilteringAction::block};
}

}  // namespace kaliro::dns_guard
