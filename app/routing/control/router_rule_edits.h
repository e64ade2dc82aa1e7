#pragma once

#include "zuel/dns.pb.h"
#include "zuel/router.pb.h"

namespace kaliro::routing {

// The list operations of a custom mode's rule list editors (router and DNS rules), in
// place. A new rule goes to the top, where it is tried first.
void insertRuleAtTop(zuel::RouterConfig& config, zuel::RuleConfig rule);
void removeRule(zuel::RouterConfig& config, int position);
// Moves the rule at `from` to the gap before the rule at `to`, both counted in the list
// before the move (`to` may be the size: after the last rule). Out-of-range positions
// change nothing.
void moveRule(zuel::RouterConfig& config, int from, int to);

void insertRuleAtTop(zuel::DnsRules& rules, zuel::DnsRuleConfig rule);
void removeRule(zuel::DnsRules& rules, int position);
void moveRule(zuel::DnsRules& rules, int from, int to);

}  // namespace kaliro::routing
