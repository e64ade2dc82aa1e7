#pragma once

#include <QString>

namespace kaliro::frame {

// The program's package information, from the build's constants; made once.
struct PackageInfo {
    QString appName;      // "Kaliro"
    QString packageName;  // "kaliro"
    QString version;      // the project version, e.g. "1.0.0"
    QString buildNumber;  // the build's number, e.g. "1"
};
const PackageInfo& packageInfo();

// The device the build is for, from the build's constants.
struct DeviceInfo {
    QString platform;      // "Windows", "Linux"
    QString architecture;  // the CPU architecture built for, e.g. "x86_64"
};
const DeviceInfo& deviceInfo();

// The program's own executable (the host program, not this library).
QString executablePath();

}  // namespace kaliro::frame
