// Reads the Windows version the log upload reports and checks it is the running
// system's: an NT platform, a product type Windows knows and a product name. Run
// under wine. Exit code 0 when every check held.
#include "app/logs/upload/windows_version.h"

#include <cstdio>

int wmain()
{
    const auto info = kaliro::logs::windowsVersionInfo();
    if (!info) {
        std::printf("no version information\n");
        return 1;
    }
    std::printf("majorVersion %ld, platformId %ld, productType %d, productName \"%s\"\n", info->majorVersion, info->platformId,
                info->productType, info->productName.c_str());
    const bool nt = info->platformId == 2;  // VER_PLATFORM_WIN32_NT
    const bool known = info->productType >= 1 && info->productType <= 3;
    const bool ok = nt && known && info->majorVersion >= 6 && !info->productName.empty();
    return ok ? 0 : 1;
}
