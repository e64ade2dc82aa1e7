#pragma once

#include "app/logs/upload/windows_version.h"

#include <QString>

namespace kaliro::logs {

// {"majorVersion":…,"platformId":…,"productType":…,"productName":"…"} in that order,
// or the empty text without Windows information.
QString deviceInfoJson(const std::optional<WindowsVersionInfo>& info);
QString deviceInfoJson();

}  // namespace kaliro::logs
