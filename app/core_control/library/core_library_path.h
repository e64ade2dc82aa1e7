#pragma once

#include <QString>

namespace kaliro::core_control {

// The absolute path of the core library: the directory of the running executable
// (fully resolved), then data/assets/packages/elvo_windows/assets/ and the library's
// file name. Logs "pathToLib: " with the path at debug level.
QString coreLibraryPath();

// Tests point the base directory (where the executable would be) at the build's
// bin directory; an empty path restores the executable's directory.
void setCoreLibraryBaseDirectory(const QString& directory);

}  // namespace kaliro::core_control
