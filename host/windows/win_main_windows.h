#pragma once

#include "host/windows/app_window_windows.h"
#include "host/windows/embedding_windows.h"

#include <functional>

namespace kaliro::win32host {

// The process entry of the Windows program (what wWinMain runs over the toolkit's
// embedding): hands the start over to a running instance and returns 0, or runs the main
// window until it is destroyed (0), or returns 1 when it could not be created. As the
// instance, this start's link and every later start's go to the deep-link plugin.
// `pluginsRegistered` (optional) runs once the plugins are in place.
int runWinMain(Embedding& embedding, std::function<void()> pluginsRegistered = {});

}  // namespace kaliro::win32host
