#include "app/base/geo_file_paths.h"

#include "app/base/app_directories.h"

#include <QCryptographicHash>
#include <QDir>

#include <stdexcept>

namespace kaliro {
namespace {
QString inSupportDirectory(const QString& fileName)
{
    const QString dir = appSupportDirectory();
    if (dir.isEmpty())
        throw std::runtime_error("the application support directory is not known yet");
    return QDir(dir).filePath(fileName);
}
}  // namespace

QString simplifiedGeositeFilePath() { return inSupportDirectory(QLatin1String(kSimplifiedGeositeFileName)); }

QString simplifiedGeoipFilePath() { return inSupportDirectory(QLatin1String(kSimplifiedGeoipFileName)); }

QString geositeFilePath() { return inSupportDirectory(QStringLiteral("geosite.dat")); }

QString clashRuleFilePath(const QString& url)
{
    const QByteArray digest = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex();
    return inSupportDirectory(QStringLiteral("clash_rules/") + QString::fromLatin1(digest));
}

}  // namespace kaliro
