/*
 * Answers the configuration build's questions about paths, ports and downloads by forwarding each
 * one. Paths, the log file name, the CPU architecture and the loopback port come from free
 * functions, while downloads go to the file downloader and geo data requests to the geo data
 * service. The class keeps no state beyond its two references, so nothing is cached here and each
 * call asks again.
 */
#include "app/core_control/config/app_config_environment.h"

#include "app/core_control/paths/app_paths.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/core_control/paths/system_facts.h"
#include "app/base/app_directories.h"
#include "app/base/geo_file_paths.h"

namespace kaliro::core_control {

// Both services are held by reference, so they must outlive this object.
AppConfigEnvironment::AppConfigEnvironment(FileDownloader& fileDownloader, GeoDataService& geoData)
    : m_fileDownloader(fileDownloader), m_geoData(geoData)
{
}

QString AppConfigEnvironment::supportDirectory() const { return appSupportDirectory(); }
QString AppConfigEnvironment::cacheDirectory() const { return appCacheDirPath(); }
// The namespace is needed here: inside the class the bare name finds the member itself, which
// would then call itself without end. The same goes for the other qualified calls below.
QString AppConfigEnvironment::geositeFilePath() const { return kaliro::geositeFilePath(); }
QString AppConfigEnvironment::geoipFilePath() const { return core_control::geoipFilePath(); }
QString AppConfigEnvironment::simplifiedGeositeFilePath() const { return kaliro::simplifiedGeositeFilePath(); }
QString AppConfigEnvironment::simplifiedGeoipFilePath() const { return kaliro::simplifiedGeoipFilePath(); }
QString AppConfigEnvironment::clashRuleFilePath(const QString& url) const { return kaliro::clashRuleFilePath(url); }
QString AppConfigEnvironment::databaseFilePath() const { return core_control::databaseFilePath(); }
QString AppConfigEnvironment::tunnelLogsDirectory() { return core_control::tunnelLogsDirectory(); }
QString AppConfigEnvironment::debugLogsDirectory() { return core_control::debugLogsDirectory(); }
QString AppConfigEnvironment::coreLogFileName() const { return core_control::coreLogFileName(); }
QString AppConfigEnvironment::cpuArchitecture() const { return core_control::cpuArchitecture(); }
int AppConfigEnvironment::freeLoopbackPort() { return core_control::freeLoopbackPort(); }

QFuture<void> AppConfigEnvironment::download(const QString& url, const QString& destination)
{
    return m_fileDownloader.download(url, destination);
}

bool AppConfigEnvironment::hasGeoDownloadSource() const { return m_geoData.hasDownloadSource(); }
Task<void> AppConfigEnvironment::downloadAndProcessGeo() { return m_geoData.downloadAndProcessGeo(); }
QFuture<void> AppConfigEnvironment::writeStaticGeo() { return m_geoData.writeStaticGeo(); }

}  // namespace kaliro::core_control
