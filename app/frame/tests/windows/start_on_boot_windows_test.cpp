// Registers a test value in the per-user Run key, reads it back, removes it again and
// checks it is gone. Run under wine, whose registry stands in for the user's. Exit code 0
// when every step held.
#include "app/frame/platform/start_on_boot.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// The command the Run value holds; empty when there is none.
std::wstring runValue(const wchar_t* name)
{
    wchar_t data[512] = {};
    DWORD size = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", name, RRF_RT_REG_SZ, nullptr, data,
                     &size) != ERROR_SUCCESS)
        return {};
    return data;
}

}  // namespace

int wmain()
{
    try {
        auto facility = kaliro::frame::createPlatformStartOnBoot();
        facility->setUp({"Kaliro 启动测试", "C:\\Program Files\\Kaliro\\kaliro.exe", "kaliro"});
        const bool absentBefore = !facility->isEnabled();
        facility->enable();
        const bool enabled = facility->isEnabled();
        // Quoted, so that the path with a blank starts the program.
        const bool written = runValue(L"Kaliro \u542F\u52A8\u6D4B\u8BD5") == L"\"C:\\Program Files\\Kaliro\\kaliro.exe\"";
        facility->disable();
        const bool removed = !facility->isEnabled() && runValue(L"Kaliro \u542F\u52A8\u6D4B\u8BD5").empty();
        facility->disable();
        std::printf("absent before: %d, enabled: %d, written: %d, removed: %d\n", absentBefore, enabled, written, removed);
        return absentBefore && enabled && written && removed ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "start-on-boot failed: %s\n", error.what());
        return 2;
    }
}
