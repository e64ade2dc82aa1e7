#pragma once

#include <QString>

namespace kaliro::routing {

// The simplified geo data files that the built-in sets name, in the application
// support directory. Fail with std::runtime_error when that directory is not known yet.
QString simplifiedGeositeFilePath();
QString simplifiedGeoipFilePath();

}  // namespace kaliro::routing
