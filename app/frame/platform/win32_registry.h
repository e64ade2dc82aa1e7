#pragma once

// What the frame's *_windows.cpp files share for the registry. Pure Win32: no Qt here.
#include <windows.h>

#include <stdexcept>
#include <string>

namespace kaliro::frame::win32 {

// UTF-8 as the wide text the registry takes; throws std::runtime_error for bytes that
// are not UTF-8.
inline std::wstring wideFromUtf8(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0)
        throw std::runtime_error("not valid UTF-8");
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

// Throws std::runtime_error naming `what` and the status unless it is ERROR_SUCCESS.
inline void checkStatus(LSTATUS status, const char* what)
{
    if (status != ERROR_SUCCESS)
        throw std::runtime_error(std::string(what) + " failed with error " + std::to_string(status));
}

}  // namespace kaliro::frame::win32
