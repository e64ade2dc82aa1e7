#pragma once

#include "zuel/dns.pb.h"

class QLabel;
class QWidget;

namespace kaliro::routing {

// The DNS server of a rule, its name as stored, in a small bordered label.
QLabel* dnsServerBadge(const zuel::DnsRuleConfig& rule, QWidget* parent);

}  // namespace kaliro::routing
