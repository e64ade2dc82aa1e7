#pragma once

#include <QString>

namespace kaliro::frame {

// The text of a mimeapps.list in which `desktopId` is the default application of
// `mimeType` (in [Default Applications]); every other line is kept as it was.
QString withDefaultApplication(const QString& mimeApps, const QString& mimeType, const QString& desktopId);

}  // namespace kaliro::frame
