#pragma once

// The Windows test programs' checks: each failed one is printed, and the program's exit
// code says whether any failed.
#include <cstdio>

namespace kaliro::win32host::testing {

inline int& failedChecks()
{
    static int failed = 0;
    return failed;
}

inline bool check(bool held, const char* what, const char* file, int line)
{
    if (!held) {
        ++failedChecks();
        std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
        std::fflush(stderr);
    }
    return held;
}

}  // namespace kaliro::win32host::testing

#define CHECK(condition) ::kaliro::win32host::testing::check((condition), #condition, __FILE__, __LINE__)
