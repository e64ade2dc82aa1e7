#pragma once

// The messages that the blob columns hold, by the names the table description uses.
#include "zuel/common/geo.pb.h"
#include "zuel/dns.pb.h"
#include "zuel/geo_sets.pb.h"
#include "zuel/handler.pb.h"
#include "zuel/router.pb.h"
#include "zuel/selector.pb.h"

namespace kaliro::store {

using HandlerConfig = zuel::HandlerConfig;
using DnsRecordMessage = zuel::Record;
using GeositeConfig = zuel::GeositeConfig;
using GreatDomainSetConfig = zuel::GreatDomainSetConfig;
using GeoDomainMessage = zuel::common::geo::Domain;
using AppIdMessage = zuel::AppId;
using CidrMessage = zuel::common::geo::CIDR;
using GeoIpConfig = zuel::GeoIPConfig;
using GreatIpSetConfig = zuel::GreatIPSetConfig;
using RouterConfig = zuel::RouterConfig;
using DnsRules = zuel::DnsRules;
using SelectorConfig = zuel::SelectorConfig;
using DnsServerConfig = zuel::DnsServerConfig;

}  // namespace kaliro::store
