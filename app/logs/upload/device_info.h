#pragma once

#include <QString>

#include <optional>
#include <string>

namespace kaliro::logs {

// The Windows version information the upload reports (plain C++: the Windows source
// that reads it is pure Win32).
struct WindowsVersionInfo {
    long majorVersion = 0;
    long platformId = 0;
    int productType = 0;
    std::string productName;  // UTF-8
};

// The running system's, or none when it is not Windows.
std::optional<WindowsVersionInfo> windowsVersionInfo();

// {"majorVersion":…,"platformId":…,"productType":…,"productName":"…"} in that order,
// or the empty text without Windows information.
QString deviceInfoJson(const std::optional<WindowsVersionInfo>& info);
QString deviceInfoJson();

}  // namespace kaliro::logs
