// Windows only: a console for the diagnostics of a program started without one.
#include "host/windows/console_windows.h"

#include <cstdio>
#include <io.h>
#include <iostream>

namespace kaliro::win32host {

void createAndAttachConsole(Embedding& embedding)
{
    if (!AllocConsole())
        return;
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    embedding.resyncOutputStreams();
}

}  // namespace kaliro::win32host
