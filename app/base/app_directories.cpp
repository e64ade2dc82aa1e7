/*
 * Keeps the support directory and a cache directory override for the whole process behind one
 * mutex, and asks QStandardPaths for the platform's locations. The stored support directory never
 * falls back to the platform's answer, so it stays empty until the setter is called.
 */
#include "app/base/app_directories.h"

#include <QStandardPaths>

#include <mutex>
#include <stdexcept>

namespace kaliro {
namespace {
std::mutex g_directoriesMutex;
QString g_supportDirectory;
QString g_cacheOverride;
}  // namespace

QString appSupportDirectory()
{
    std::lock_guard lock(g_directoriesMutex);
    return g_supportDirectory;
}

void setAppSupportDirectory(const QString& path)
{
    std::lock_guard lock(g_directoriesMutex);
    g_supportDirectory = path;
}

QString platformSupportDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString appCacheDirPath()
{
    {
        // Held just to read the override; the platform query below runs unlocked.
        std::lock_guard lock(g_directoriesMutex);
        if (!g_cacheOverride.isEmpty())
            return g_cacheOverride;
    }
    const QString path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (path.isEmpty())
        throw std::runtime_error("no application cache directory on this platform");
    return path;
}

void setAppCacheDirOverride(const QString& path)
{
    std::lock_guard lock(g_directoriesMutex);
    g_cacheOverride = path;
}

}  // namespace kaliro
