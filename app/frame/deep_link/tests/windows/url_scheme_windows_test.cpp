// Registers the kaliro scheme for a test path, reads both values back, then puts back the
// command that was there before (or removes the keys when there was none). Exit code 0
// when every value read back is the one written.
#include "app/frame/deep_link/url_scheme_registration.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace {

constexpr const wchar_t* kSchemeKey = L"Software\\Classes\\kaliro";
constexpr const wchar_t* kCommandKey = L"Software\\Classes\\kaliro\\shell\\open\\command";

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
    try {
        kaliro::frame::writeUrlSchemeRegistration("C:\\Program Files\\Kaliro Test\\kaliro.exe");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "registration failed: %s\n", error.what());
        restore(before);
        return 2;
    }
    const bool protocol = readText(kSchemeKey, L"URL Protocol") == std::wstring();
    const bool command = readText(kCommandKey, nullptr) == std::wstring(L"\"C:\\Program Files\\Kaliro Test\\kaliro.exe\" \"%1\"");
    restore(before);
    std::printf("URL Protocol: %d, command: %d\n", protocol, command);
    return protocol && command ? 0 : 1;
}
