// Start-on-boot as a value of the per-user Run key. Pure Win32: no Qt on this side.
#include "app/frame/platform/start_on_boot.h"

#include "app/frame/platform/win32_registry.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace kaliro::frame {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

using win32::checkStatus;
using win32::wideFromUtf8;

// Holds the open Run key for one operation and closes it on scope exit, also when a later check
// throws. Copying is deleted because two owners would close the same handle twice.
class RunKey {
public:
    explicit RunKey(REGSAM access)
    {
        // Opens the key or creates it if it is absent. If this throws, the destructor does not
        // run, so no null handle is closed.
        checkStatus(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, access, nullptr, &m_key, nullptr), "opening the Run key");
    }
    ~RunKey() { RegCloseKey(m_key); }
    RunKey(const RunKey&) = delete;
    RunKey& operator=(const RunKey&) = delete;
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Converts name and command once in setUp; each operation then opens the key with just the access
// right it needs.
class RunKeyStartOnBoot final : public StartOnBoot {
public:
    void setUp(const StartOnBootApp& app) override
    {
        // An empty name would address the key's default value instead of one of our own.
        if (app.appName.empty())
            throw std::runtime_error("the application name cannot name a Run value");
        m_valueName = wideFromUtf8(app.appName);
        // Quoted, so that a path with spaces starts the program and not a prefix of it.
        m_command = L"\"" + wideFromUtf8(app.appPath) + L"\"";
        // Set last, so a failed text conversion in the first setUp leaves the object not ready.
        m_ready = true;
    }

    bool isEnabled() override
    {
        requireSetUp();
        RunKey key(KEY_QUERY_VALUE);
        // With no type or data buffers, the call only tells whether the value exists; the stored
        // command is not compared.
        const LSTATUS status = RegQueryValueExW(key.get(), m_valueName.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_FILE_NOT_FOUND)
            return false;
        checkStatus(status, "reading the Run value");
        return true;
    }

    void enable() override
    {
        requireSetUp();
        RunKey key(KEY_SET_VALUE);
        // The size is in bytes and includes the terminating null: a command of 10 characters takes
        // (10 + 1) * 2 = 22 bytes.
        const auto bytes = static_cast<DWORD>((m_command.size() + 1) * sizeof(wchar_t));
        checkStatus(RegSetValueExW(key.get(), m_valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(m_command.c_str()), bytes),
              "writing the Run value");
    }

    void disable() override
    {
        requireSetUp();
        RunKey key(KEY_SET_VALUE);
        const LSTATUS status = RegDeleteValueW(key.get(), m_valueName.c_str());
        // A value that is already absent is the wanted result; any other failure is thrown.
        if (status != ERROR_FILE_NOT_FOUND)
            checkStatus(status, "removing the Run value");
    }

private:
    void requireSetUp() const
    {
        if (!m_ready)
            throw std::logic_error("start on boot is not set up");
    }

    bool m_ready = false;
    std::wstring m_valueName;
    std::wstring m_command;
};

}  // namespace

std::unique_ptr<StartOnBoot> createPlatformStartOnBoot() { return std::make_unique<RunKeyStartOnBoot>(); }

}  // namespace kaliro::frame
