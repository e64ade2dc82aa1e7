// Windows only: the title bar follows the user's light or dark theme.
#include "host/windows/theme_windows.h"

#include <dwmapi.h>

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
// For SDK headers that do not define the attribute yet.
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

namespace kaliro::win32host {

namespace {

// Holds the one setter of the process, built on first use; returning a reference lets
// setWindowAttributeSetter replace it.
WindowAttributeSetter& attributeSetter()
{
    static WindowAttributeSetter setter = [](HWND window, DWORD attribute, const void* value, DWORD size) {
        return DwmSetWindowAttribute(window, attribute, value, size);
    };
    return setter;
}

}  // namespace

void setWindowAttributeSetter(WindowAttributeSetter setter)
{
    attributeSetter() = std::move(setter);
}

void updateTheme(HWND window)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    // The type flag makes a value that is not a DWORD fail, so lightTheme is read only after a
    // real DWORD was stored.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS)
        return;
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    // The result is ignored: where the system refuses the attribute, the title bar simply stays as
    // it was.
    attributeSetter()(window, DWMWA_USE_IMMERSIVE_DARK_MODE, &dark, sizeof(dark));
}

}  // namespace kaliro::win32host
