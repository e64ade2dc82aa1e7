#pragma once

#include "zuel/common/geo.pb.h"
#include "zuel/geo_sets.pb.h"

#include <QString>

namespace kaliro::routing {

// The match types of domains and applications in the current language; "Unknown" for
// a value outside the schema's.
QString domainTypeLabel(int type);
QString appIdTypeLabel(int type);

}  // namespace kaliro::routing
