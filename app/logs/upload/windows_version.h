#pragma once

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

}  // namespace kaliro::logs
