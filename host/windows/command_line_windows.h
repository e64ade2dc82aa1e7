#pragma once

#include <string>
#include <vector>

namespace kaliro::win32host {

// The program's arguments after its path, in order, as UTF-8 (an argument that is not
// valid UTF-16 arrives empty); none when the command line cannot be split.
std::vector<std::string> getCommandLineArguments();

}  // namespace kaliro::win32host
