#pragma once

#include "app/core_control/api_client/geo_data_downloader.h"
#include "app/core_control/config/config_environment.h"

namespace kaliro::core_control {

class FileDownloader;

// What the geo data manager offers the build: the single-flight download of the full
// geo files (with the simplified ones derived), and the copy of the shipped
// simplified files.
class GeoDataService : public GeoDataDownloader {
public:
    virtual QFuture<void> writeStaticGeo() = 0;
};

// The application's own paths, ports and downloads.
class AppConfigEnvironment : public ConfigEnvironment {
public:
    AppConfigEnvironment(FileDownloader& fileDownloader, GeoDataService& geoData);

    QString supportDirectory() const override;
    QString cacheDirectory() const override;
    QString geositeFilePath() const override;
    QString geoipFilePath() const override;
    QString simplifiedGeositeFilePath() const override;
    QString simplifiedGeoipFilePath() const override;
    QString clashRuleFilePath(const QString& url) const override;
    QString databaseFilePath() const override;
    QString tunnelLogsDirectory() override;
    QString debugLogsDirectory() override;
    QString coreLogFileName() const override;
    QString cpuArchitecture() const override;
    int freeLoopbackPort() override;
    QFuture<void> download(const QString& url, const QString& destination) override;
    bool hasGeoDownloadSource() const override;
    Task<void> downloadAndProcessGeo() override;
    QFuture<void> writeStaticGeo() override;

private:
    FileDownloader& m_fileDownloader;
    GeoDataService& m_geoData;
};

}  // namespace kaliro::core_control
