#pragma once

#include "app/base/localization.h"
#include "app/base/default_route_mode.h"

#include "zuel/dns.pb.h"
#include "zuel/router.pb.h"

#include <QString>

namespace kaliro::routing {

// Built-in names are stored identifiers in Chinese; views show them through these
// tables in the active language. A name in no table is shown unchanged.

QString defaultRouteModeLabel(DefaultRouteMode mode, Language language);
// Names of sets, app sets and selectors.
QString builtInSetDisplayName(const QString& name, Language language);
QString builtInRouterRuleDisplayName(const zuel::RuleConfig& rule, Language language);
QString builtInDnsRuleDisplayName(const zuel::DnsRuleConfig& rule, Language language);

}  // namespace kaliro::routing
