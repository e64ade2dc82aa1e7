#pragma once

#include <windows.h>

#include <functional>

namespace kaliro::win32host {

// Sets one window attribute (DwmSetWindowAttribute unless a test gives another).
using WindowAttributeSetter = std::function<HRESULT(HWND window, DWORD attribute, const void* value, DWORD size)>;
void setWindowAttributeSetter(WindowAttributeSetter setter);

// A dark title bar when the user's apps use the dark theme (AppsUseLightTheme 0), a
// light one when they use the light theme; nothing changes when the value is missing.
void updateTheme(HWND window);

}  // namespace kaliro::win32host
