// The per-user registration of the kaliro scheme in the registry. Pure Win32: no Qt here.
#include "app/frame/deep_link/url_scheme_registration.h"

#include "app/frame/platform/win32_registry.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace kaliro::frame {
namespace {

constexpr const wchar_t* kSchemeKey = L"Software\\Classes\\kaliro";
constexpr const wchar_t* kCommandKey = L"shell\\open\\command";

using win32::checkStatus;
using win32::wideFromUtf8;

class Key {
public:
    Key(HKEY parent, const wchar_t* path, const char* what)
    {
        checkStatus(RegCreateKeyExW(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr), what);
    }
    ~Key() { RegCloseKey(m_key); }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    void setText(const wchar_t* name, const std::wstring& text, const char* what)
    {
        const auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        checkStatus(RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes), what);
    }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

}  // namespace

void writeUrlSchemeRegistration(const std::string& executablePath)
{
    // Both quoted: a path with blanks must start this program, and the link is one argument.
    const std::wstring command = L"\"" + wideFromUtf8(executablePath) + L"\" \"%1\"";
    Key scheme(HKEY_CURRENT_USER, kSchemeKey, "opening Software\\Classes\\kaliro");
    scheme.setText(L"URL Protocol", L"", "writing \"URL Protocol\"");
    Key open(scheme.get(), kCommandKey, "opening shell\\open\\command");
    open.setText(nullptr, command, "writing the open command");
}

}  // namespace kaliro::frame
