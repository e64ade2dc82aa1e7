/*
 * Gives out fixed facts about the program and its platform, each record built on the first call
 * and kept, so the returned references stay valid while the program runs.
 */
#include "app/frame/platform/package_info.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace kaliro::frame {

const PackageInfo& packageInfo()
{
    static const PackageInfo info{QStringLiteral("Kaliro"), QStringLiteral("kaliro"), QStringLiteral(KALIRO_VERSION),
        QStringLiteral(KALIRO_BUILD_NUMBER)};
    return info;
}

const DeviceInfo& deviceInfo()
{
#ifdef Q_OS_WIN
    static const DeviceInfo info{QStringLiteral("Windows"), QSysInfo::buildCpuArchitecture()};
#else
    static const DeviceInfo info{QStringLiteral("Linux"), QSysInfo::buildCpuArchitecture()};
#endif
    return info;
}

// Needs the QCoreApplication object to exist.
QString executablePath() { return QCoreApplication::applicationFilePath(); }

}  // namespace kaliro::frame
