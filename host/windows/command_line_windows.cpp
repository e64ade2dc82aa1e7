// Windows only: the program's own command line.
#include "host/windows/command_line_windows.h"

#include "host/windows/utf8_windows.h"

#include <windows.h>

#include <shellapi.h>

namespace kaliro::win32host {

std::vector<std::string> getCommandLineArguments()
{
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return {};
    std::vector<std::string> utf8;
    // Starts at 1 because the first entry is the program's path.
    for (int i = 1; i < count; ++i)
        utf8.push_back(utf8FromUtf16(arguments[i]));
    // The array and its strings are one block, so a single call frees them, after the last
    // conversion.
    LocalFree(arguments);
    return utf8;
}

}  // namespace kaliro::win32host
