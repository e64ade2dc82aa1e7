/*
 * Builds the two rules for the TUN device's DNS addresses with one helper, then puts them ahead of
 * the routing rules in the list of base rules.
 */
#include "app/core_control/config/base_rules.h"

#include "app/routing/rules/built_in_rules.h"

namespace kaliro::core_control {
namespace {

// The DNS addresses of the TUN device.
zuel::RuleConfig tunDnsAddressRule(const char* name, quint32 port)
{
    zuel::RuleConfig rule;
    rule.set_rulename(name);
    rule.add_dstcidrs("172.23.27.2/32");
    rule.add_dstcidrs("fc20::2/128");
    zuel::common::net::PortRange* range = rule.add_dstportranges();
    // Both ends are the same, so the range holds a single port: 53 gives 53 to 53.
    range->set_from(port);
    range->set_to(port);
    return rule;
}

}  // namespace

const zuel::RuleConfig& tunDnsRule()
{
    // Built once, on the first call, and shared from then on; the initialisation is thread-safe
    // and the returned reference stays valid for later callers.
    static const zuel::RuleConfig rule = [] {
        zuel::RuleConfig r = tunDnsAddressRule("default-dns go dns handler", 53);
        r.add_inboundtags("tun");
        r.set_outboundtag(routing::kDnsOutboundTag);
        return r;
    }();
    return rule;
}

const zuel::RuleConfig& dnsOverTlsRejectRule()
{
    static const zuel::RuleConfig rule = tunDnsAddressRule("dns reject", 853);  // no target: blocked
    return rule;
}

std::vector<zuel::RuleConfig> builtInBaseRules()
{
    return {tunDnsRule(),
            dnsOverTlsRejectRule(),
            routing::proxyDnsInboundRule(),
            routing::directDnsInboundRule(),
            routing::proxyDnsServerRule(),
            routing::directDnsServerRule()};
}

}  // namespace kaliro::core_control
