// downloadAndProcessGeo from a loopback HTTPS mirror (10 MB files, each with its digest
// file, so the checks run) through the development core, against its parts alone: the
// two plain downloads at the same time, and the ProcessGeoFiles call. The longest gap
// of the UI thread's event loop during the update is reported as ui_gap_ms (a 1 ms
// timer's late ticks). The files come from scripts/make_static_geo.py --full.
#include "app/base/app_directories.h"
#include "app/base/futures.h"
#include "app/base/preference_store.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/downloads/file_downloader.h"
#include "app/routing/geo/geo_data_manager.h"
#include "app/routing/geo/testing/geo_test_doubles.h"
#include "app/store/bench/benchmark_database.h"
#include "app/store/dao/set_dao.h"
#include "tests/support/loopback_http_server.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace kaliro::routing {
namespace {

using testing::await;
using testing::NoHandlers;

std::string readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll().toStdString();
}

// Everything the three benchmarks share, made once.
struct Mirror {
    QTemporaryDir dir;
    std::string geosite = readAll(QStringLiteral(KALIRO_GEO_BENCH_FILES "/geosite.dat"));
    std::string geoip = readAll(QStringLiteral(KALIRO_GEO_BENCH_FILES "/geoip.dat"));
    testenv::LoopbackHttpServer server{
        [this](httplib::Server& s) {
            const auto serve = [&s](const char* path, const std::string* body) {
                s.Get(path, [body](const httplib::Request&, httplib::Response& r) { r.set_content(*body, "application/octet-stream"); });
            };
            serve("/geosite.dat", &geosite);
            serve("/geoip.dat", &geoip);
            serve("/geosite.dat.sha256", &geositeDigest);
            serve("/geoip.dat.sha256", &geoipDigest);
        },
        testenv::LoopbackHttpServer::Scheme::https};
    std::string geositeDigest =
        QCryptographicHash::hash(QByteArray::fromStdString(geosite), QCryptographicHash::Sha256).toHex().toStdString();
    std::string geoipDigest = QCryptographicHash::hash(QByteArray::fromStdString(geoip), QCryptographicHash::Sha256).toHex().toStdString();
    NoHandlers handlers;
    core_control::CoreClient client;
    core_control::FileDownloader downloader{handlers, client};
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<store::AppDatabase> database;
    std::unique_ptr<store::SetDao> sets;
    std::unique_ptr<GeoDataManager> geo;

    Mirror()
    {
        setAppSupportDirectory(dir.path());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(QSslCertificate(QByteArray::fromStdString(server.caCertificatePem())));
        QSslConfiguration::setDefaultConfiguration(tls);
        await(client.start());
        prefs =
            std::make_unique<PreferenceStore>(std::make_shared<PreferencesFile>(dir.filePath(QStringLiteral("prefs.json")), QJsonObject()));
        database = std::make_unique<store::AppDatabase>(store::bench::benchmarkHooks(dir));
        sets = std::make_unique<store::SetDao>(*database);
        GeoDataManager::Facilities facilities;
        const auto mirror = [this](const char* name) {
            return QList<GeoMirror>{{server.url(QLatin1String(name)), server.url(QLatin1String(name) + QStringLiteral(".sha256"))}};
        };
        facilities.mirrors = {mirror("/geosite.dat"), mirror("/geoip.dat")};
        geo = std::make_unique<GeoDataManager>(downloader, *prefs, client, *sets, dir.path(), facilities);
    }
};

Mirror& mirror()
{
    static Mirror* shared = new Mirror;  // lives until the process ends, with the core
    return *shared;
}

void PlainDownloads(benchmark::State& state)
{
    Mirror& m = mirror();
    for (auto _ : state) {
        QList<QFuture<void>> both{core_control::downloadDirect(m.server.url(QStringLiteral("/geosite.dat")), m.geo->geositeFilePath()),
                                  core_control::downloadDirect(m.server.url(QStringLiteral("/geoip.dat")), m.geo->geoipFilePath())};
        await(QtFuture::whenAll(both.begin(), both.end()));
    }
}
BENCHMARK(PlainDownloads)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProcessGeoFilesCall(benchmark::State& state)
{
    Mirror& m = mirror();
    for (auto _ : state)
        await(processGeoFiles(m.client, m.geo->processGeoFilesRequest()));
}
BENCHMARK(ProcessGeoFilesCall)->Unit(benchmark::kMillisecond)->UseRealTime();

void DownloadAndProcessGeo(benchmark::State& state)
{
    Mirror& m = mirror();
    qint64 longestGap = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        QTimer ticks;
        QObject::connect(&ticks, &QTimer::timeout, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
        ticks.start(1);
        sinceTick.start();
        await(m.geo->downloadAndProcessGeo().result());
    }
    state.counters["ui_gap_ms"] = static_cast<double>(longestGap);
}
BENCHMARK(DownloadAndProcessGeo)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kaliro::routing
