#pragma once

#include <QString>

namespace kaliro {

inline constexpr const char* kGeositeFileName = "geosite.dat";
inline constexpr const char* kGeoipFileName = "geoip.dat";
inline constexpr const char* kSimplifiedGeositeFileName = "geosite_simplified.dat";
inline constexpr const char* kSimplifiedGeoipFileName = "geoip_simplified.dat";
inline constexpr const char* kClashRulesDirectoryName = "clash_rules";

// The simplified geo data files that the built-in sets name, in the application
// support directory. Fail with std::runtime_error when that directory is not known yet.
QString simplifiedGeositeFilePath();
QString simplifiedGeoipFilePath();

// The full geosite data file, "geosite.dat", in the same directory.
QString geositeFilePath();

// The directory of the downloaded Clash rule files, "clash_rules" in the support
// directory, created with its missing parents when absent.
QString clashRulesDirectory();

// The local copy of a Clash rule file: "clash_rules"/<lower-case hex SHA-256 of the
// URL's UTF-8 bytes>, so that any URL gives a safe file name. Only the path: a
// download creates the directory.
QString clashRuleFilePath(const QString& url);

// The same, below a given support directory (the geo data manager's own).
QString clashRulesDirectoryIn(const QString& supportDirectory);
QString clashRuleFileName(const QString& url);

}  // namespace kaliro
