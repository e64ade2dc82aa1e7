#pragma once

#include <QString>

namespace kaliro {

inline constexpr const char* kSimplifiedGeositeFileName = "geosite_simplified.dat";
inline constexpr const char* kSimplifiedGeoipFileName = "geoip_simplified.dat";

// The simplified geo data files that the built-in sets name, in the application
// support directory. Fail with std::runtime_error when that directory is not known yet.
QString simplifiedGeositeFilePath();
QString simplifiedGeoipFilePath();

// The full geosite data file, "geosite.dat", in the same directory.
QString geositeFilePath();

// The local copy of a Clash rule file: "clash_rules"/<lower-case hex SHA-256 of the
// URL's UTF-8 bytes>, so that any URL gives a safe file name.
QString clashRuleFilePath(const QString& url);

}  // namespace kaliro
