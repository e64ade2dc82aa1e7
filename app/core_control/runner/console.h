#pragma once

#include <QString>

#include <functional>

namespace kaliro::core_control {

// The console of the runner and its workers: code that runs off the main event loop
// (and the runner itself) prints its errors and traces here, not to appLogger.
// Thread-safe.
void printConsole(const QString& line);

// Replaces where printed lines go (stderr by default) and returns the previous
// sink, so a test can read them and restore it.
using ConsoleSink = std::function<void(const QString&)>;
ConsoleSink setConsoleSink(ConsoleSink sink);

}  // namespace kaliro::core_control
