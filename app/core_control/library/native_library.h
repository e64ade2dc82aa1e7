#pragma once

#include <QString>

#include <functional>

namespace kaliro::core_control {

// Looks up an export of an opened library; null when it has none of that name.
using SymbolResolver = std::function<void*(const char* name)>;

// Opens the library at `path` and returns its resolver. The library is never
// closed: its exports, threads and exit callbacks stay valid for the process, and
// opening a loaded library again gives the same module. Throws CoreLibraryError
// with the system's load error.
SymbolResolver openNativeLibrary(const QString& path);

}  // namespace kaliro::core_control
