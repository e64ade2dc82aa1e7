/*
 * Keeps the geo data of the routing sets current in the support directory. Both full files are
 * fetched together through downloadFromMirrors, then the core writes the simplified files from
 * them, and only then is the update time stored; callers reach that chain through m_download.
 * makeGeoDataAvailable runs it first when a full file is missing, then reads the domain, app and
 * IP sets in turn, fetches the rule files they name and last removes the others. Two shared
 * results hold the run under way and at most one waiting run. The weekly timer starts the same
 * download without waiting for it.
 */
#include "app/routing/geo/geo_data_manager.h"

#include "app/base/app_logger.h"
#include "app/base/flow.h"
#include "app/base/future_steps.h"
#include "app/base/geo_file_paths.h"
#include "app/base/preference_store.h"
#include "app/base/whole_file.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/routing/geo/mirror_download.h"
#include "app/routing/geo/weekly_geo_schedule.h"
#include "app/store/dao/set_dao.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QRandomGenerator>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace kaliro::routing {
namespace {

// Guards g_assetsOverride, since a QString must not be read while another thread assigns it.
std::mutex g_mutex;
QString g_assetsOverride;

// Failures leave as exceptions, which writeStaticGeo turns into a failed future. The asset is
// opened and read before the destination is touched, so an asset that cannot be opened leaves the
// old file as it was.
void copyAsset(const QString& asset, const QString& destination)
{
    QFile source(asset);
    if (!source.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("cannot read %1: %2").arg(asset, source.errorString()).toStdString());
    const QByteArray bytes = source.readAll();
    writeWholeFile(destination, bytes);
}

// Fills in the random source only when the caller gave none, so a test can fix the draw.
// bounded(12), for example, gives 0 to 11.
GeoDataManager::Facilities withDefaults(GeoDataManager::Facilities facilities)
{
    if (!facilities.randomBelow)
        facilities.randomBelow = [](int bound) { return static_cast<int>(QRandomGenerator::global()->bounded(bound)); };
    return facilities;
}

// The URLs of the rows' lists, each once, in the order met.
template <typename Row>
void collectUrls(const QList<Row>& rows, QStringList& urls, QSet<QString>& seen)
{
    // A row without a list counts as one with an empty list. urls and seen carry over from call to
    // call: after rows with [a, b] and [b, c], urls is a, b, c, and a later call that meets c
    // again adds nothing.
    for (const Row& row : rows)
        for (const QString& url : row.clashRuleUrls.value_or(QStringList()))
            if (!seen.contains(url)) {
                seen.insert(url);
                urls << url;
            }
}

// A rule file's name: 64 lower-case hexadecimal digits.
bool isRuleFileName(const QString& name)
{
    // removeStaleClashRuleFiles deletes by this test, so loosening it widens what may be deleted.
    // The exact length turns away a name with any suffix, and upper-case digits are refused too.
    return name.size() == 64 && std::all_of(name.begin(), name.end(), [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
           });
}

// Shared by the steps of one availability run: urls keeps the order for the downloads, while seen
// makes the duplicate test a hash lookup instead of a search through the list.
struct CollectedUrls {
    QStringList urls;
    QSet<QString> seen;
};

// Waits for every download and then fails with the first failure, if any.
QFuture<void> allEnded(QList<QFuture<void>> downloads)
{
    // An empty list is answered with a finished future; fetchClashRuleFiles passes one when every
    // named rule file is already on disk.
    if (downloads.isEmpty())
        return doneFuture();
    return allSucceeded(QCoreApplication::instance(), downloads);
}

}  // namespace

QStringList simplifiedGeositeCodes()
{
    return {QStringLiteral("cn"),      QStringLiteral("apple-cn"),       QStringLiteral("tld-cn"),
            QStringLiteral("private"), QStringLiteral("category-games"), QStringLiteral("gfw")};
}

QStringList simplifiedGeoipCodes()
{
    return {QStringLiteral("cn"),       QStringLiteral("private"), QStringLiteral("telegram"), QStringLiteral("google"),
            QStringLiteral("facebook"), QStringLiteral("twitter"), QStringLiteral("tor")};
}

QString assetsDirectory()
{
    {
        std::lock_guard lock(g_mutex);
        // An empty override stands for none, so setting an empty path brings back the directory
        // beside the executable. The returned copy is made while the lock is held.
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

QFuture<void> processGeoFiles(core_control::CoreClient& coreClient, const zuel::api::ProcessGeoFilesRequest& request)
{
    // The step with an empty body drops the response, which leaves a future that tells only
    // success or failure.
    return flow(QCoreApplication::instance(), coreClient.call<zuel::api::ProcessGeoFilesResponse>(
                                                  request, [](auto* async, auto... args) { async->ProcessGeoFiles(args...); }))
        .then([](const zuel::api::ProcessGeoFilesResponse&) {})
        .future();
}

GeoDataManager::GeoDataManager(core_control::FileDownloader& fileDownloader, PreferenceStore& prefs, core_control::CoreClient& coreClient,
                               store::SetDao& setDao, QString appSupportDirectoryPath, QObject* parent)
    : GeoDataManager(fileDownloader, prefs, coreClient, setDao, std::move(appSupportDirectoryPath), Facilities(), parent)
{}

// downloadAndProcess is reached only through the callback given to m_download; calling it directly
// would bypass the sharing of one download among concurrent callers.
GeoDataManager::GeoDataManager(core_control::FileDownloader& fileDownloader, PreferenceStore& prefs, core_control::CoreClient& coreClient,
                               store::SetDao& setDao, QString appSupportDirectoryPath, Facilities facilities, QObject* parent)
    : QObject(parent), m_fileDownloader(fileDownloader), m_prefs(prefs), m_coreClient(coreClient), m_setDao(setDao),
      m_supportDirectory(std::move(appSupportDirectoryPath)), m_facilities(withDefaults(std::move(facilities))),
      m_download([this](const TaskControl&) { return downloadAndProcess(); }, this)
{}

QString GeoDataManager::geositeFilePath() const { return QDir(m_supportDirectory).filePath(QLatin1String(kGeositeFileName)); }
QString GeoDataManager::geoipFilePath() const { return QDir(m_supportDirectory).filePath(QLatin1String(kGeoipFileName)); }
QString GeoDataManager::simplifiedGeositeFilePath() const
{
    return QDir(m_supportDirectory).filePath(QLatin1String(kSimplifiedGeositeFileName));
}
QString GeoDataManager::simplifiedGeoipFilePath() const
{
    return QDir(m_supportDirectory).filePath(QLatin1String(kSimplifiedGeoipFileName));
}
QString GeoDataManager::clashRulesDirectory() const { return clashRulesDirectoryIn(m_supportDirectory); }
QString GeoDataManager::clashRuleFilePath(const QString& url) const { return QDir(clashRulesDirectory()).filePath(clashRuleFileName(url)); }

zuel::api::ProcessGeoFilesRequest GeoDataManager::processGeoFilesRequest() const
{
    // The full files are the inputs and the simplified files the destinations. toStdString gives
    // UTF-8, which protobuf string fields expect.
    zuel::api::ProcessGeoFilesRequest request;
    for (const QString& code : simplifiedGeositeCodes())
        request.add_geositecodes(code.toStdString());
    for (const QString& code : simplifiedGeoipCodes())
        request.add_geoipcodes(code.toStdString());
    request.set_geositepath(geositeFilePath().toStdString());
    request.set_geoippath(geoipFilePath().toStdString());
    request.set_dstgeositepath(simplifiedGeositeFilePath().toStdString());
    request.set_dstgeoippath(simplifiedGeoipFilePath().toStdString());
    return request;
}

Task<void> GeoDataManager::downloadAndProcessGeo() { return m_download.downloadAndProcessGeo(); }

QFuture<void> GeoDataManager::downloadAndProcess()
{
    // Tested before any download begins. The mirrors count as empty when either list is, so a
    // build with only geosite mirrors fails here instead of fetching half the data.
    if (!hasDownloadSource())
        throw TaskFailure(QString::fromLatin1(kNoGeoSource));
    appLogger().debug(QStringLiteral("downloadGeo"));
    QList<QFuture<void>> downloads{downloadFromMirrors(m_fileDownloader, m_facilities.mirrors.geosite, geositeFilePath()),
                                   downloadFromMirrors(m_fileDownloader, m_facilities.mirrors.geoip, geoipFilePath())};
    Completer<void> done;
    // The core reads both full files, so it is asked only after both downloads have succeeded.
    flow(this, allEnded(downloads))
        .then([this] { return processGeoFiles(m_coreClient, processGeoFilesRequest()); })
        .then([this, done] {
            // Stored last: a failed download or core call leaves the old time in place, so the
            // weekly plan still counts from the last complete update.
            m_prefs.setLastGeoUpdate(m_facilities.now());
            done.succeed();
        })
        .onFailure([done](const std::exception_ptr& error) {
            appLogger().error(QStringLiteral("downloadAndProcessGeo error"), errorText(error));
            done.fail(error);
        });
    return done.future();
}

QFuture<void> GeoDataManager::writeStaticGeo()
{
    // The paths are worked out here and captured by value, so the worker thread does not touch the
    // manager. The copies run in order, and a failure of the first skips the second.
    const QString assets = QDir(assetsDirectory()).filePath(QStringLiteral("geo"));
    const QString geosite = simplifiedGeositeFilePath();
    const QString geoip = simplifiedGeoipFilePath();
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
    // The current run may already have read the sets, so a late caller cannot simply join it.
    // Waiting calls share one result: three calls during a run get the same future, and one
    // further run serves them all.
    if (m_availabilityRunning) {
        if (!m_availabilityQueued)
            m_availabilityQueued = std::make_shared<SharedResult<void>>();
        return m_availabilityQueued->future();
    }
    return runAvailability(std::make_shared<SharedResult<void>>());
}

QFuture<void> GeoDataManager::runAvailability(std::shared_ptr<SharedResult<void>> result)
{
    // Set before any work starts, because this is what makes makeGeoDataAvailable queue a call
    // instead of starting a second run alongside.
    m_availabilityRunning = result;
    QFuture<void> future = result->future();
    appLogger().debug(QStringLiteral("makeGeoDataAvailable"));
    const bool fullFilesMissing = !QFileInfo::exists(geoipFilePath()) || !QFileInfo::exists(geositeFilePath());
    // Without mirrors there is nothing to fetch them from: the rule files still come.
    QFuture<void> fullFiles = fullFilesMissing && hasDownloadSource() ? downloadAndProcessGeo().result() : doneFuture();
    auto collected = std::make_shared<CollectedUrls>();
    // Called after success and failure alike, so a failed run still lets the queued one start. The
    // result is settled while m_availabilityRunning is still set: a caller that asks again at that
    // moment is queued and picked up by the exchange below.
    auto ended = [this, result](Outcome<void> outcome) {
        if (outcome.ok())
            result->succeed();
        else
            result->fail(outcome.error);
        m_availabilityRunning.reset();
        // The slot is emptied before the next run starts, so calls made during that run get a new
        // result of their own.
        if (auto queued = std::exchange(m_availabilityQueued, nullptr))
            runAvailability(std::move(queued));
    };
    // The first failing step skips the rest, so when the full files were due and failed, no rule
    // file is fetched in this run.
    Flow<void> run = flow(this, fullFiles)
                         .then([this] { return m_setDao.atomicDomainSets(); })
                         .then([this, collected](const QList<store::AtomicDomainSet>& rows) {
                             collectUrls(rows, collected->urls, collected->seen);
                             return m_setDao.appSets();
                         })
                         .then([this, collected](const QList<store::AppSet>& rows) {
                             collectUrls(rows, collected->urls, collected->seen);
                             return m_setDao.atomicIpSets();
                         })
                         .then([this, collected](const QList<store::AtomicIpSet>& rows) {
                             collectUrls(rows, collected->urls, collected->seen);
                             return fetchClashRuleFiles(collected->urls);
                         })
                         .then([this, collected] { removeStaleClashRuleFiles(collected->urls); });
    whenFinished(run.future(), this, ended);
    return future;
}

QFuture<void> GeoDataManager::fetchClashRuleFiles(const QStringList& urls)
{
    QList<QFuture<void>> downloads;
    for (const QString& url : urls) {
        // The file name is derived from the URL, so a file that exists is taken as that URL's
        // content and is not fetched again. The caller's list has no duplicates, so no URL is
        // downloaded twice at once.
        const QString path = clashRuleFilePath(url);
        if (!QFileInfo::exists(path))
            downloads << m_fileDownloader.download(url, path);
    }
    return allEnded(downloads);
}

void GeoDataManager::removeStaleClashRuleFiles(const QStringList& urls) const
{
    // With no URLs this set stays empty and every rule file is removed. The caller must therefore
    // have read all the sets without error first; a partial list would delete files still in use.
    QSet<QString> named;
    for (const QString& url : urls)
        named.insert(clashRuleFileName(url));
    // Only rule files themselves: a link, a subdirectory or the temporary file of a
    // download still running (its name has a suffix) is none of ours to remove.
    const QFileInfoList entries = QDir(clashRulesDirectory()).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (entry.isFile() && !entry.isSymLink() && isRuleFileName(name) && !named.contains(name))
            QFile::remove(entry.filePath());
    }
}

void GeoDataManager::startUpdate()
{
    // The empty handler ends the failure here, so a failed refresh does not disturb the caller or
    // the timer.
    flow(this, downloadAndProcessGeo().result()).onFailure([](const std::exception_ptr&) {});
}

void GeoDataManager::scheduleWeeklyUpdate()
{
    if (!hasDownloadSource()) {
        appLogger().debug(QStringLiteral("scheduleWeeklyUpdate: no geo download source, no weekly refresh"));
        return;
    }
    // The draw is 0 to 11. The plan is made before startUpdate, so it rests on the time of the
    // previous update.
    const WeeklyGeoPlan plan = planWeeklyGeoUpdate(m_facilities.now(), m_prefs.lastGeoUpdate(), m_facilities.randomBelow(12));
    if (plan.updateNow)
        startUpdate();
    m_weeklyTimer = m_facilities.makeTimer();
    // The timer fires once per start, so without the restart there would be a single refresh. It
    // restarts right after the download is begun, not when it ends, so a slow or failed download
    // does not shift the next one.
    m_weeklyTimer->setOnTimeout([this] {
        startUpdate();
        m_weeklyTimer->start(kGeoUpdatePeriod);
    });
    m_weeklyTimer->start(plan.firstDelay);
}

}  // namespace kaliro::routing
