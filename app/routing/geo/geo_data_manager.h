#pragma once

#include "app/core_control/api_client/core_client.h"
#include "app/core_control/config/app_config_environment.h"
#include "app/routing/geo/single_flight_geo_download.h"

#include <QFuture>
#include <QObject>
#include <QString>

namespace kaliro {
class PreferenceStore;
}
namespace kaliro::core_control {
class FileDownloader;
}
namespace kaliro::store {
class SetDao;
}

namespace kaliro::routing {

// The geo data of the routing sets: the full geosite and geoip files, the simplified
// files derived from them, and the simplified files that ship with the program. One
// instance for the process (the global geoDataManager). UI thread.
//
// Not built yet: the mirror lists, the download of the full files, their processing
// through the core API, and the weekly refresh. Until a geo source exists
// hasDownloadSource() is false, callers attempt nothing, and a download asked for
// anyway fails at once with kNoGeoSource, so nothing waits for a download that
// cannot happen and no traffic leaves the machine.
class GeoDataManager : public QObject, public core_control::GeoDataService {
    Q_OBJECT
public:
    static constexpr const char* kNoGeoSource = "geo data cannot be downloaded: no download source is configured";

    GeoDataManager(core_control::FileDownloader& fileDownloader, PreferenceStore& prefs, core_control::CoreClient& coreClient,
                   store::SetDao& setDao, QString appSupportDirectoryPath, QObject* parent = nullptr);

    bool hasDownloadSource() const override { return false; }
    // Concurrent callers share one task.
    Task<void> downloadAndProcessGeo() override;
    // Copies the shipped "assets/geo/simplified_geosite.dat" and
    // "assets/geo/simplified_geoip.dat" over the simplified files in the support
    // directory, each through a temporary file; runs off the UI thread.
    QFuture<void> writeStaticGeo() override;
    // Started by the start-up sequence without waiting; logs what it does.
    QFuture<void> makeGeoDataAvailable();
    void scheduleWeeklyUpdate();

    const QString& supportDirectory() const { return m_supportDirectory; }

private:
    core_control::FileDownloader& m_fileDownloader;
    PreferenceStore& m_prefs;
    core_control::CoreClient& m_coreClient;
    store::SetDao& m_setDao;
    QString m_supportDirectory;
    SingleFlightGeoDownload m_download;
};

// Where the program's shipped assets are: "data/assets" beside the executable, or the
// directory a test sets.
QString assetsDirectory();
void setAssetsDirectoryOverride(const QString& path);

}  // namespace kaliro::routing
