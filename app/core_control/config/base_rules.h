#pragma once

#include "zuel/router.pb.h"

#include <vector>

namespace kaliro::core_control {

// DNS queries that reach the TUN device's DNS addresses go to the core's own DNS
// handler; DNS over TLS to those addresses is blocked so that clients fall back to
// plain DNS, which the first rule captures.
const zuel::RuleConfig& tunDnsRule();
const zuel::RuleConfig& dnsOverTlsRejectRule();

// The rules every built-in mode starts with: the two above, then the rules for the
// queries of the core's own DNS clients.
std::vector<zuel::RuleConfig> builtInBaseRules();

}  // namespace kaliro::core_control
