#pragma once

#include <QString>

#include <functional>

namespace kaliro {

// The entry of an offscreen screenshot tool: the offscreen platform, the application
// object, the one argument (the output directory, made when missing), then `run`.
// Exit code 2 for a wrong command line, else what `run` returns.
int runScreenshotTool(int argc, char** argv, const char* name, const std::function<int(const QString& outDir)>& run);

// Lets layouts, animations and posted work settle for `milliseconds` before a grab.
void settleBeforeGrab(int milliseconds = 200);

}  // namespace kaliro
