/*
 * Builds the path of the core library from a base directory, which is either the one set by
 * setCoreLibraryBaseDirectory or, while that is empty, the executable's own.
 */
#include "app/core_control/library/core_library_path.h"

#include "app/base/app_logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <mutex>

namespace kaliro::core_control {
namespace {
std::mutex g_mutex;
QString g_baseDirectory;

#ifdef Q_OS_WIN
constexpr auto kLibraryFileName = "zuel.dll";
#else
constexpr auto kLibraryFileName = "zuel.so";
#endif

QString executableDirectory()
{
    // The canonical path resolves symbolic links, so starting through a link still finds the data
    // beside the real executable.
    return QFileInfo(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath()).absolutePath();
}
}  // namespace

QString coreLibraryPath()
{
    QString base;
    {
        // Guards only the copy; the file system lookups and the logging below run without the
        // lock.
        std::lock_guard lock(g_mutex);
        base = g_baseDirectory;
    }
    if (base.isEmpty())
        base = executableDirectory();
    // With the base /opt/app this gives /opt/app/data/assets/packages/elvo_windows/assets/zuel.so
    // on a system other than Windows.
    const QString path = QDir::cleanPath(QDir(base).absoluteFilePath(
        QStringLiteral("data/assets/packages/elvo_windows/assets/") + QLatin1String(kLibraryFileName)));
    appLogger().debug(QStringLiteral("pathToLib: ") + QDir::toNativeSeparators(path));
    return QDir::toNativeSeparators(path);
}

void setCoreLibraryBaseDirectory(const QString& directory)
{
    std::lock_guard lock(g_mutex);
    g_baseDirectory = directory;
}

}  // namespace kaliro::core_control
