#pragma once

#include <QString>

namespace kaliro {

// The application support directory, obtained once by the start-up sequence and
// kept for the process. Empty until it is set; tests set a temporary one.
QString appSupportDirectory();
void setAppSupportDirectory(const QString& path);

// The platform's support directory for this program (QStandardPaths).
QString platformSupportDirectory();

// The application cache directory, asked for on each use. An override (tests) wins
// over the platform's answer. Fails with std::runtime_error when the platform gives none.
QString appCacheDirPath();
void setAppCacheDirOverride(const QString& path);

}  // namespace kaliro
