/*
 * Builds the paths of the geo data files and of the downloaded rule files below the application
 * support directory. The directory is read again on each call, so a path follows a later change of
 * it.
 */
#include "app/base/geo_file_paths.h"

#include "app/base/app_directories.h"

#include <QCryptographicHash>
#include <QDir>

#include <stdexcept>

namespace kaliro {
namespace {
QString supportDirectory()
{
    const QString dir = appSupportDirectory();
    // An empty path would make QDir use the current working directory, and files would land there
    // unnoticed.
    if (dir.isEmpty())
        throw std::runtime_error("the application support directory is not known yet");
    return dir;
}

QString inSupportDirectory(const QString& fileName) { return QDir(supportDirectory()).filePath(fileName); }
}  // namespace

QString simplifiedGeositeFilePath() { return inSupportDirectory(QLatin1String(kSimplifiedGeositeFileName)); }

QString simplifiedGeoipFilePath() { return inSupportDirectory(QLatin1String(kSimplifiedGeoipFileName)); }

QString geositeFilePath() { return inSupportDirectory(QLatin1String(kGeositeFileName)); }

QString clashRulesDirectory() { return clashRulesDirectoryIn(supportDirectory()); }

QString clashRuleFilePath(const QString& url)
{
    // Goes around clashRulesDirectory() so that asking for a path creates nothing on disk.
    return QDir(supportDirectory()).filePath(QLatin1String(kClashRulesDirectoryName) + QLatin1Char('/') + clashRuleFileName(url));
}

QString clashRulesDirectoryIn(const QString& supportDirectory)
{
    const QString dir = QDir(supportDirectory).filePath(QLatin1String(kClashRulesDirectoryName));
    // A failure shows in the download into it, with the system's reason.
    QDir().mkpath(dir);
    return dir;
}

QString clashRuleFileName(const QString& url)
{
    // The same URL gives the same 64-character name each time, so an existing copy is found again;
    // another hash or encoding would lose track of those files.
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace kaliro
