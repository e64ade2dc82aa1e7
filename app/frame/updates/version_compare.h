#pragma once

#include <QString>

#include <optional>

namespace kaliro::frame {

// A release's version: its tag with every "v" removed ("v1.4.2" gives "1.4.2").
QString releaseVersion(const QString& tagName);

// Whether a version is made only of decimal numbers separated by "." ("1.10.0").
bool isComparableVersion(const QString& version);

// Whether `candidate` is newer than `current`, compared part by part as numbers
// (1.10.0 is newer than 1.9.9); a part missing from the shorter one counts as 0, so
// 1.2 and 1.2.0 are the same version. None when either is not comparable.
std::optional<bool> isNewerVersion(const QString& candidate, const QString& current);

}  // namespace kaliro::frame
