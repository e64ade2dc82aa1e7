// Windows only: the process token's elevation. Pure Win32, compiled by the cross compiler.
#include "plugins/elvo_windows/process_elevation.h"

#include <windows.h>

namespace kaliro {

bool processIsElevated()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = sizeof(elevation);
    const BOOL queried = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size);
    CloseHandle(token);
    return queried && elevation.TokenIsElevated != 0;
}

}  // namespace kaliro
