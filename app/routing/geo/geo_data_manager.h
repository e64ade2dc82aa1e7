#pragma once

#include "app/base/shared_result.h"
#include "app/base/single_shot_timer.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/config/app_config_environment.h"
#include "app/routing/geo/geo_mirrors.h"
#include "app/routing/geo/single_flight_geo_download.h"

#include "zuel/api.pb.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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

// The codes the simplified files keep, in this order.
QStringList simplifiedGeositeCodes();
QStringList simplifiedGeoipCodes();

// The geo data of the routing sets: the full geosite and geoip files downloaded from
// the build's mirrors, the simplified files the core derives from them, the
// simplified files that ship with the program, and the Clash rule files that sets
// name by URL; the full files are refreshed weekly. One instance for the process
// (the global geoDataManager). UI thread.
//
// Without mirrors (the default build) hasDownloadSource() is false: callers attempt
// nothing, and a download asked for anyway fails at once with kNoGeoSource, so
// nothing waits for a download that cannot happen and no traffic leaves the machine.
class GeoDataManager : public QObject, public core_control::GeoDataService {
    Q_OBJECT
public:
    static constexpr const char* kNoGeoSource = "geo data cannot be downloaded: no download source is configured";

    // What the manager takes from its surroundings; tests give their own.
    struct Facilities {
        GeoMirrors mirrors = builtInGeoMirrors();
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        // A whole number in 0..bound-1.
        std::function<int(int bound)> randomBelow;
        std::function<std::unique_ptr<SingleShotTimer>()> makeTimer = [] { return std::make_unique<QtSingleShotTimer>(); };
    };

    GeoDataManager(core_control::FileDownloader& fileDownloader, PreferenceStore& prefs, core_control::CoreClient& coreClient,
                   store::SetDao& setDao, QString appSupportDirectoryPath, QObject* parent = nullptr);
    GeoDataManager(core_control::FileDownloader& fileDownloader, PreferenceStore& prefs, core_control::CoreClient& coreClient,
                   store::SetDao& setDao, QString appSupportDirectoryPath, Facilities facilities, QObject* parent = nullptr);

    bool hasDownloadSource() const override { return !m_facilities.mirrors.isEmpty(); }
    // Downloads both full files from their mirrors at the same time, has the core
    // write the simplified files from them, then stores "lastGeoUpdate". Concurrent
    // callers share one task and all see its failure, which is also logged
    // ("downloadAndProcessGeo error"); the next call starts afresh.
    Task<void> downloadAndProcessGeo() override;
    // Copies the shipped "assets/geo/simplified_geosite.dat" and
    // "assets/geo/simplified_geoip.dat" over the simplified files in the support
    // directory, each through a temporary file; runs off the UI thread.
    QFuture<void> writeStaticGeo() override;
    // Downloads the full files when one is missing (and there are mirrors), then
    // every Clash rule file a set names that is not here, then removes the rule files
    // no set names. One run at a time: a call during a run gets one more run after
    // it, which reads the sets afresh. Fails with the first failed download, and then
    // removes nothing.
    QFuture<void> makeGeoDataAvailable();
    // Arms the weekly refresh (Friday, a random hour after midnight) and, on a Friday
    // when the last update is a day old or more, starts one at once. Call once.
    void scheduleWeeklyUpdate();

    const QString& supportDirectory() const { return m_supportDirectory; }
    QString geositeFilePath() const;
    QString geoipFilePath() const;
    QString simplifiedGeositeFilePath() const;
    QString simplifiedGeoipFilePath() const;
    // "clash_rules" in the support directory, created with its parents when absent.
    QString clashRulesDirectory() const;
    QString clashRuleFilePath(const QString& url) const;
    // What the core is asked to do with the full files.
    zuel::api::ProcessGeoFilesRequest processGeoFilesRequest() const;

private:
    QFuture<void> downloadAndProcess();
    QFuture<void> runAvailability(std::shared_ptr<SharedResult<void>> result);
    QFuture<void> fetchClashRuleFiles(const QStringList& urls);
    void removeStaleClashRuleFiles(const QStringList& urls) const;
    // Started without waiting: its failure is already logged by the task.
    void startUpdate();

    core_control::FileDownloader& m_fileDownloader;
    PreferenceStore& m_prefs;
    core_control::CoreClient& m_coreClient;
    store::SetDao& m_setDao;
    QString m_supportDirectory;
    Facilities m_facilities;
    SingleFlightGeoDownload m_download;
    std::shared_ptr<SharedResult<void>> m_availabilityRunning;
    std::shared_ptr<SharedResult<void>> m_availabilityQueued;
    std::unique_ptr<SingleShotTimer> m_weeklyTimer;
};

// The one ProcessGeoFiles call, once the core client is ready.
QFuture<void> processGeoFiles(core_control::CoreClient& coreClient, const zuel::api::ProcessGeoFilesRequest& request);

// Where the program's shipped assets are: "data/assets" beside the executable, or the
// directory a test sets.
QString assetsDirectory();
void setAssetsDirectoryOverride(const QString& path);

}  // namespace kaliro::routing
