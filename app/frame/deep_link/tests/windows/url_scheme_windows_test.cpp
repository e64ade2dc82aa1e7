// Registers the kaliro scheme for test paths in turn and reads the values back from the
// registry, then puts back the command that was there before (or removes the keys when
// there was none). Run under wine, whose HKCU stands in for the user's. Exit code 0 when
// every value read back is the one written.
#include "app/frame/deep_link/url_scheme_registration.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

constexpr const wchar_t* kSchemeKey = L"Software\\Classes\\kaliro";
constexpr const wchar_t* kCommandKey = L"Software\\Classes\\kaliro\\shell\\open\\command";

// A string value (REG_SZ only); none when it is absent or of another type.
std::optional<std::wstring> readText(const wchar_t* key, const wchar_t* name)
{
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    text.resize(wcslen(text.c_str()));
    return text;
}

void restore(const std::optional<std::wstring>& command)
{
    if (!command) {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSchemeKey);
        return;
    }
    const auto bytes = static_cast<DWORD>((command->size() + 1) * sizeof(wchar_t));
    RegSetKeyValueW(HKEY_CURRENT_USER, kCommandKey, nullptr, REG_SZ, command->c_str(), bytes);
}

}  // namespace

int wmain()
{
    const std::optional<std::wstring> before = readText(kCommandKey, nullptr);
    // In order: each start writes again, so the command names the executable that ran last.
    const struct {
        const char* path;  // UTF-8, as the application passes it
        const wchar_t* command;
    } starts[] = {
        {"C:\\Program Files\\Kaliro Test\\kaliro.exe", L"\"C:\\Program Files\\Kaliro Test\\kaliro.exe\" \"%1\""},
        {"D:\\\xE5\xB7\xA5\xE5\x85\xB7\\kaliro.exe", L"\"D:\\\u5DE5\u5177\\kaliro.exe\" \"%1\""},
    };
    int failed = 0;
    for (const auto& start : starts) {
        try {
            kaliro::frame::writeUrlSchemeRegistration(start.path);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "registration of %s failed: %s\n", start.path, error.what());
            ++failed;
            continue;
        }
        const bool protocol = readText(kSchemeKey, L"URL Protocol") == std::wstring();
        const bool command = readText(kCommandKey, nullptr) == std::wstring(start.command);
        if (!protocol || !command) {
            std::fprintf(stderr, "after %s: URL Protocol %d, command %d\n", start.path, protocol, command);
            ++failed;
        }
    }
    // A path that is not UTF-8 is refused, and the last command stays.
    bool refused = false;
    try {
        kaliro::frame::writeUrlSchemeRegistration("C:\\\xC3\x28\\kaliro.exe");
    } catch (const std::runtime_error&) {
        refused = true;
    }
    if (!refused || readText(kCommandKey, nullptr) != std::wstring(starts[1].command)) {
        std::fprintf(stderr, "a path that is not UTF-8: refused %d\n", refused);
        ++failed;
    }
    restore(before);
    std::printf("%d failed checks\n", failed);
    return failed == 0 ? 0 : 1;
}
