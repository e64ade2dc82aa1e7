// Starts an installer the way the program does: installer_launcher_test <path> <publisher>.
// Prints the PowerShell script it hands over and whether the start was refused.
#include "app/frame/updates/installer_launcher.h"
#include "app/frame/updates/powershell_command.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// Converts in two calls: the first measures, the second writes. The measured size includes the
// final null, so L"abc" gives 4 and a string of 3 characters, whose own terminator takes the null.
// A failed measurement gives 0 and an empty string.
std::string utf8(const wchar_t* wide)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

}  // namespace

// Exits with 0 when the installer started, 1 when the start was refused and 2 on a wrong number of
// arguments. The script is printed before the start is tried, so it shows for a refusal too.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fputws(L"usage: installer_launcher_test <installer path> <publisher>\n", stderr);
        return 2;
    }
    const std::wstring path = argv[1];
    // Either kind of slash separates: C:\dl\a.exe gives "C:\dl" and "a.exe", and a bare name gives
    // an empty directory.
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring directory = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::u16string script = kaliro::frame::startInstallerScript(std::u16string(directory.begin(), directory.end()),
                                                                      std::u16string(name.begin(), name.end()));
    std::fputws((std::wstring(script.begin(), script.end()) + L"\n").c_str(), stdout);
    try {
        kaliro::frame::platformInstallerLauncher(utf8(argv[2]))->start(utf8(argv[1]));
        std::fputws(L"started\n", stdout);
        return 0;
    } catch (const std::runtime_error& error) {
        std::fprintf(stdout, "refused: %s\n", error.what());
        return 1;
    }
}
