#pragma once

#include "app/base/task.h"

#include <QFuture>
#include <QString>

namespace kaliro::core_control {

// What the configuration build needs of the application around it: paths under the
// application's directories, free ports and downloads. Paths are absolute; the
// support directory is empty while it is not known yet. UI thread.
class ConfigEnvironment {
public:
    virtual ~ConfigEnvironment() = default;

    virtual QString supportDirectory() const = 0;
    virtual QString cacheDirectory() const = 0;
    virtual QString geositeFilePath() const = 0;
    virtual QString geoipFilePath() const = 0;
    virtual QString simplifiedGeositeFilePath() const = 0;
    virtual QString simplifiedGeoipFilePath() const = 0;
    virtual QString clashRuleFilePath(const QString& url) const = 0;
    virtual QString databaseFilePath() const = 0;
    // Created, with missing parents, when absent.
    virtual QString tunnelLogsDirectory() = 0;
    virtual QString debugLogsDirectory() = 0;
    virtual QString coreLogFileName() const = 0;
    virtual QString cpuArchitecture() const = 0;
    // A loopback TCP port that is free at this moment.
    virtual int freeLoopbackPort() = 0;

    // The file downloader: directly, then through the core.
    virtual QFuture<void> download(const QString& url, const QString& destination) = 0;
    // Geo data: both full files downloaded and the simplified ones derived
    // (single-flight; nothing is attempted without a download source); and the
    // simplified files copied from the shipped assets.
    virtual bool hasGeoDownloadSource() const = 0;
    virtual Task<void> downloadAndProcessGeo() = 0;
    virtual QFuture<void> writeStaticGeo() = 0;
};

}  // namespace kaliro::core_control
