#pragma once

#include "host/windows/embedding_windows.h"

namespace kaliro::win32host {

// Opens a console of the program's own and points standard output and error (and the
// engine's output streams) at it; nothing when no console can be had.
void createAndAttachConsole(Embedding& embedding);

}  // namespace kaliro::win32host
