// Windows only: text conversion for the host program.
#include "host/windows/utf8_windows.h"

#include <windows.h>

namespace kaliro::win32host {

std::string utf8FromUtf16(const wchar_t* text)
{
    if (!text)
        return {};
    // The length includes the terminator: 1 is an empty text, 0 invalid UTF-16.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1)
        return {};
    std::string utf8(static_cast<std::size_t>(length - 1), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, utf8.data(), length, nullptr, nullptr) == 0)
        return {};
    return utf8;
}

}  // namespace kaliro::win32host
