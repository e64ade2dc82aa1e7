#include "app/routing/geo/geo_data_manager.h"

#include "app/base/app_logger.h"
#include "app/base/geo_file_paths.h"
#include "app/base/whole_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <stdexcept>

namespace kaliro::routing {
namespace {

std::mutex g_mutex;
QString g_assetsOverride;

void copyAsset(const QString& asset, const QString& destination)
{
    QFile source(asset);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(asset, source.errorString()).toStdString());
    const QByteArray bytes = source.readAll();
    writeWholeFile(destination, bytes);
}

}  // namespace

QString assetsDirectory()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_assetsOverride.isEmpty())
            return g_assetsOverride;
    }
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets"));
}

void setAssetsDirectoryOverride(const QString& path)
{
    std::lock_guard lock(g_mutex);
    g_assetsOverride = path;
}

GeoDataManager::GeoDataManager(core_control::FileDownloader& fileDownloader, PreferenceStore& prefs,
                               core_control::CoreClient& coreClient, store::SetDao& setDao, QString appSupportDirectoryPath,
                               QObject* parent)
    : QObject(parent),
      m_fileDownloader(fileDownloader),
      m_prefs(prefs),
      m_coreClient(coreClient),
      m_setDao(setDao),
      m_supportDirectory(std::move(appSupportDirectoryPath)),
      m_download([](const TaskControl&) -> QFuture<void> { throw TaskFailure(QString::fromLatin1(kNoGeoSource)); }, this)
{
}

Task<void> GeoDataManager::downloadAndProcessGeo() { return m_download.downloadAndProcessGeo(); }

QFuture<void> GeoDataManager::writeStaticGeo()
{
    const QString assets = QDir(assetsDirectory()).filePath(QStringLiteral("geo"));
    const QDir support(m_supportDirectory);
    const QString geosite = support.filePath(QLatin1String(kSimplifiedGeositeFileName));
    const QString geoip = support.filePath(QLatin1String(kSimplifiedGeoipFileName));
    // Through the promise, so the future fails with the copy's own error (QtConcurrent
    // keeps only QException types as they are).
    return QtConcurrent::run([assets, geosite, geoip](QPromise<void>& promise) {
        try {
            copyAsset(QDir(assets).filePath(QStringLiteral("simplified_geosite.dat")), geosite);
            copyAsset(QDir(assets).filePath(QStringLiteral("simplified_geoip.dat")), geoip);
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
}

QFuture<void> GeoDataManager::makeGeoDataAvailable()
{
    appLogger().debug(QStringLiteral("makeGeoDataAvailable: no geo download source yet, the shipped simplified files serve"));
    return QtFuture::makeReadyFuture();
}

void GeoDataManager::scheduleWeeklyUpdate()
{
    appLogger().debug(QStringLiteral("scheduleWeeklyUpdate: no geo download source yet, no weekly refresh"));
}

}  // namespace kaliro::routing
