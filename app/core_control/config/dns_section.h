#pragma once

#include "app/core_control/config/config_sources.h"
#include "app/base/preference_store.h"

#include "zuel/dns.pb.h"

namespace kaliro::core_control {

inline constexpr char kInternalProxySetName[] = "__internal_proxy__";

// Fake DNS switch and static records in every mode; servers and rules only where the
// core captures the system's DNS traffic (TUN and WFP modes).
zuel::DnsConfig buildDns(const PreferenceStore& prefs, const ConfigSources& sources);

}  // namespace kaliro::core_control
