/*
 * Turns Windows version information into the compact JSON text that an upload carries. The
 * overload without arguments asks the running system; in a build for another platform the answer
 * is nullopt, and the text is then empty rather than an empty JSON object.
 */
#include "app/logs/upload/device_info.h"

#include "app/base/ordered_json.h"

namespace kaliro::logs {

QString deviceInfoJson(const std::optional<WindowsVersionInfo>& info)
{
    if (!info)
        return {};
    return QString::fromUtf8(compactJsonObject({
        {QStringLiteral("majorVersion"), qint64(info->majorVersion)},
        {QStringLiteral("platformId"), qint64(info->platformId)},
        {QStringLiteral("productType"), qint64(info->productType)},
        {QStringLiteral("productName"), QString::fromStdString(info->productName)},
    }));
}

QString deviceInfoJson() { return deviceInfoJson(windowsVersionInfo()); }

#ifndef _WIN32
// The Windows source answers there; elsewhere the upload carries no device information.
std::optional<WindowsVersionInfo> windowsVersionInfo() { return std::nullopt; }
#endif

}  // namespace kaliro::logs
