// The host's Windows test program, run under wine: the entry and the main window over a
// stand-in engine, the hand-over between starts, and the filtering records. Started
// again by itself for the second-start and argument checks. Exit code 0 when every check
// held.
#include "host/tests/windows/host_windows_checks.h"
#include "host/tests/windows/windows_check.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace kaliro::win32host::testing;

int wmain(int, wchar_t**)
{
    wchar_t mode[32] = {};
    GetEnvironmentVariableW(L"KALIRO_HOST_TEST_MODE", mode, 32);
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    if (std::wstring(mode) == L"instance")
        return runAsInstance();
    if (std::wstring(mode) == L"first-instance")
        return runAsFirstInstance(program);
    if (std::wstring(mode) == L"arguments") {
        wchar_t output[MAX_PATH] = {};
        GetEnvironmentVariableW(L"KALIRO_HOST_TEST_OUTPUT", output, MAX_PATH);
        return writeArguments(output);
    }

    checkConversionsAndRecords();
    checkMainWindow();
    checkInstances(program);
    std::printf("%d failed checks\n", failedChecks());
    return failedChecks() == 0 ? 0 : 1;
}
