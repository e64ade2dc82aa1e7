#pragma once

#include "app/core_control/config/config_environment.h"
#include "app/core_control/config/config_sources.h"

#include "zuel/dns.pb.h"
#include "zuel/geo_sets.pb.h"
#include "zuel/router.pb.h"

namespace kaliro::core_control {

// Every set that the rules and the DNS rules name, resolved from the store into
// self-contained definitions, and what must be on disk before the core can use them.
struct GeoResolution {
    zuel::GeoConfig geo;
    bool needsFullGeosite = false;
    bool needsFullGeoip = false;
    QStringList clashRuleUrls;  // each once, in the order first named
};

zuel::RouterConfig buildRouter(const ConfigSources& sources);

// Fails with ConfigException for a set that is not in the store and for a composite
// domain set that contains itself, directly or through others. The members of the
// small sets it lists are moved out of `sources.sets` into the result.
GeoResolution resolveGeo(ConfigSources& sources, const zuel::RouterConfig& router, const zuel::DnsConfig& dns,
                         const ConfigEnvironment& environment);

}  // namespace kaliro::core_control
