/*
 * Builds the names of the application's files and directories by joining fixed names to one of two
 * base directories. The two log directories also pass through createdDirectory(), which makes them
 * on the way. The log file name is put together from a version and a time, with coreLogFileName()
 * supplying the build's version and the present moment.
 */
#include "app/core_control/paths/app_paths.h"

#include "app/base/app_directories.h"

#include <QDir>

namespace kaliro::core_control {
namespace {

QString createdDirectory(const QString& name)
{
    const QString path = QDir(platformSupportDirectory()).filePath(name);
    // mkpath() also succeeds when the directory is already there, so it can run on every call.
    QDir().mkpath(path);
    return path;
}

}  // namespace

QString geoipFilePath()
{
    return QDir(appSupportDirectory()).filePath(QStringLiteral("geoip.dat"));
}

QString databaseFilePath()
{
    return QDir(appSupportDirectory()).filePath(QStringLiteral("zuel_database.sqlite"));
}

QString configFilePath()
{
    return QDir(platformSupportDirectory()).filePath(QStringLiteral("config"));
}

QString tunnelLogsDirectory()
{
    return createdDirectory(QStringLiteral("tunnel_logs"));
}

QString debugLogsDirectory()
{
    return createdDirectory(QStringLiteral("debug_logs"));
}

QString coreLogFileName()
{
    return coreLogFileNameAt(QStringLiteral(KALIRO_VERSION), std::chrono::system_clock::now());
}

QString coreLogFileNameAt(const QString& version, std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(time.time_since_epoch());
    // Floor, so that times before 1970 still split into a second and its fraction.
    const auto wholeMs = floor<milliseconds>(sinceEpoch);
    // From 0 to 999 thanks to the floor: 1 microsecond before 1970 gives -1 ms and 999, where
    // truncation would give 0 and -1.
    const auto micros = (sinceEpoch - wholeMs).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(wholeMs.count());
    QString stamp = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // QDateTime stops at milliseconds, so the rest is appended as three digits: .123 with 7 left
    // over becomes .123007.
    if (micros != 0)
        stamp += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return version + QLatin1Char('-') + stamp.replace(QLatin1Char(':'), QLatin1Char('_')) + QStringLiteral(".txt");
}

}  // namespace kaliro::core_control
