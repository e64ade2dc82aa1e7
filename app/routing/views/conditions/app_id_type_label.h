#pragma once

#include "zuel/geo_sets.pb.h"

#include <QString>

namespace kaliro::routing {

// The label of an application matcher's type in the current language.
QString appIdTypeLabel(zuel::AppIdType type);

}  // namespace kaliro::routing
