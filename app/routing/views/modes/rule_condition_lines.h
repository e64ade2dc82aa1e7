#pragma once

#include "zuel/dns.pb.h"
#include "zuel/router.pb.h"

#include <QStringList>

namespace kaliro::routing {

// The condition lines of a read-only rule tile, each only when the rule has that
// condition: "Match All", then "Label: items" lines; set names as stored.
QStringList routerRuleConditionLines(const zuel::RuleConfig& rule);
// A DNS rule without domains, sets or query types matches every query.
QStringList dnsRuleConditionLines(const zuel::DnsRuleConfig& rule);

}  // namespace kaliro::routing
