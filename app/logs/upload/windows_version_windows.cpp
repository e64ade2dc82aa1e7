// The Windows version behind the upload's device information: the true version from
// ntdll's RtlGetVersion (GetVersionEx answers what the manifest claims), the product
// name from the registry.
#include "app/logs/upload/windows_version.h"

#include <windows.h>

namespace kaliro::logs {
namespace {

using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOEXW*);

// Converts in two calls: the first only measures, the second fills. The length -1 makes both count
// the terminator, so "Pro" measures 4 and yields a 3-byte string.
std::string utf8(const wchar_t* text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 is a failed conversion, 1 a lone terminator; returning here also keeps size - 1 from going
    // negative.
    if (size <= 1)
        return {};
    std::string out(static_cast<size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

}  // namespace

std::optional<WindowsVersionInfo> windowsVersionInfo()
{
    // Takes no reference on the module, so there is nothing to free.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll)
        return std::nullopt;
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOEXW version{};
    // Must be set before the call: the size tells RtlGetVersion that this is the extended
    // structure, the one with wProductType.
    version.dwOSVersionInfoSize = sizeof(version);
    if (!rtlGetVersion || rtlGetVersion(&version) != 0)
        return std::nullopt;
    WindowsVersionInfo info;
    info.majorVersion = static_cast<long>(version.dwMajorVersion);
    info.platformId = static_cast<long>(version.dwPlatformId);
    info.productType = version.wProductType;
    wchar_t name[256] = {};
    // In bytes, not characters: 512 here. A longer name makes the read fail, and the version is
    // then returned with productName empty.
    DWORD size = sizeof(name);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"ProductName", RRF_RT_REG_SZ, nullptr, name,
                     &size) == ERROR_SUCCESS)
        info.productName = utf8(name);
    return info;
}

}  // namespace kaliro::logs
