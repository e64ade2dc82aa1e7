// downloadAndProcessGeo from a loopback HTTPS mirror (files of 10 and of 100 MB, the
// argument, each with its digest file, so the checks run) through the development
// core, against its parts alone: the two plain downloads at the same time, and the
// ProcessGeoFiles call. The longest gap of the UI thread's event loop is reported as
// ui_gap_ms (a 1 ms timer's late ticks). The files come from scripts/make_static_geo.py
// --full.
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
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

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

std::string sha256Hex(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

// One loopback HTTPS mirror for both sizes (each size under its own path: two servers
// would present two test CAs of the same name, and the client would check one's
// certificate against the other's key), the core client and the store.
struct Core {
    QTemporaryDir dir;
    std::mutex bodiesLock;
    std::map<std::string, std::unique_ptr<const std::string>> bodies;  // by path
    testenv::LoopbackHttpServer server{
        [this](httplib::Server& s) {
            s.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
                const std::string* body = nullptr;
                {
                    std::lock_guard lock(bodiesLock);
                    const auto found = bodies.find(request.path);
                    if (found == bodies.end()) {
                        response.status = 404;
                        return;
                    }
                    body = found->second.get();
                }
                // Served from the bytes in place: the server copies nothing.
                response.set_content_provider(body->size(), "application/octet-stream",
                                              [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                                  return sink.write(body->data() + offset, std::min<size_t>(length, 1 << 20));
                                              });
            });
        },
        testenv::LoopbackHttpServer::Scheme::https};  // after what its handlers read
    NoHandlers handlers;
    core_control::CoreClient client;
    core_control::FileDownloader downloader{handlers, client};
    std::unique_ptr<store::AppDatabase> database;
    std::unique_ptr<store::SetDao> sets;

    Core()
    {
        setAppSupportDirectory(dir.path());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificate(QSslCertificate(QByteArray::fromStdString(server.caCertificatePem())));
        QSslConfiguration::setDefaultConfiguration(tls);
        await(client.start());
        database = std::make_unique<store::AppDatabase>(store::bench::benchmarkHooks(dir));
        sets = std::make_unique<store::SetDao>(*database);
    }

    void serve(const std::string& path, std::string body)
    {
        std::lock_guard lock(bodiesLock);
        bodies[path] = std::make_unique<const std::string>(std::move(body));
    }
};

Core& core()
{
    static Core* shared = new Core;  // lives until the process ends, with the core
    return *shared;
}

// The files of one size (10 or 100 MB each) on the mirror, and a manager whose support
// directory they go to; made once per size.
struct Mirror {
    explicit Mirror(int megabytes) : path(QStringLiteral("/%1/").arg(megabytes))
    {
        Core& c = core();
        for (const char* name : {"geosite.dat", "geoip.dat"}) {
            std::string bytes = readAll(QStringLiteral(KALIRO_GEO_BENCH_FILES "/%1mb/%2").arg(megabytes).arg(QLatin1String(name)));
            c.serve((path + QLatin1String(name) + QStringLiteral(".sha256")).toStdString(), sha256Hex(bytes));
            c.serve((path + QLatin1String(name)).toStdString(), std::move(bytes));
        }
        const QString support = c.dir.filePath(QString::number(megabytes));
        QDir().mkpath(support);
        prefs = std::make_unique<PreferenceStore>(
            std::make_shared<PreferencesFile>(QDir(support).filePath(QStringLiteral("prefs.json")), QJsonObject()));
        GeoDataManager::Facilities facilities;
        const auto mirror = [this](const char* name) { return QList<GeoMirror>{{url(name), url(name) + QStringLiteral(".sha256")}}; };
        facilities.mirrors = {mirror("geosite.dat"), mirror("geoip.dat")};
        geo = std::make_unique<GeoDataManager>(c.downloader, *prefs, c.client, *c.sets, support, facilities);
    }
    QString url(const char* name) const { return core().server.url(path + QLatin1String(name)); }

    QString path;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<GeoDataManager> geo;
};

// The longest time the event loop did not turn while one was alive: a 1 ms timer's
// late ticks. Every benchmark reports it as ui_gap_ms, so the update's gaps can be told
// from those its parts alone (and the machine's load) cause; ui_gap_queued_ms is how
// much of that longest gap the UI thread was ready to run but waited for a processor
// (the kernel's run-queue time of the thread), ui_gap_busy_ms how much it ran.
class EventLoopGaps {
public:
    EventLoopGaps()
    {
        QObject::connect(&m_ticks, &QTimer::timeout, [this] {
            const Sched now = sched();
            const qint64 gap = m_sinceTick.restart();
            if (gap > m_longest.gap)
                m_longest = {gap, now.running - m_last.running, now.queued - m_last.queued};
            m_last = now;
        });
        m_ticks.start(1);
        m_sinceTick.start();
        m_last = sched();
    }

    struct Longest {
        qint64 gap = 0;
        double runningNs = 0;
        double queuedNs = 0;
    };
    // The longest gap of several runs, reported as counters.
    static void report(benchmark::State& state, const Longest& longest)
    {
        state.counters["ui_gap_ms"] = static_cast<double>(longest.gap);
        state.counters["ui_gap_busy_ms"] = longest.runningNs / 1e6;
        state.counters["ui_gap_queued_ms"] = longest.queuedNs / 1e6;
    }
    void keepLongest(Longest& longest) const
    {
        if (m_longest.gap > longest.gap)
            longest = m_longest;
    }

private:
    struct Sched {
        double running = 0;  // ns on a processor
        double queued = 0;   // ns ready but waiting
    };
    static Sched sched()
    {
        Sched out;
        if (FILE* file = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(file, "%lf %lf", &out.running, &out.queued) != 2)
                out = {};
            std::fclose(file);
        }
        return out;
    }

    QTimer m_ticks;
    QElapsedTimer m_sinceTick;
    Sched m_last;
    Longest m_longest;
};

Mirror& mirror(const benchmark::State& state)
{
    static std::map<int64_t, Mirror*> made;  // each lives until the process ends
    Mirror*& m = made[state.range(0)];
    if (!m)
        m = new Mirror(static_cast<int>(state.range(0)));
    return *m;
}

void PlainDownloads(benchmark::State& state)
{
    Mirror& m = mirror(state);
    EventLoopGaps::Longest longestGap;
    for (auto _ : state) {
        EventLoopGaps gaps;
        QList<QFuture<void>> both{core_control::downloadDirect(m.url("geosite.dat"), m.geo->geositeFilePath()),
                                  core_control::downloadDirect(m.url("geoip.dat"), m.geo->geoipFilePath())};
        await(QtFuture::whenAll(both.begin(), both.end()));
        for (QFuture<void>& download : both)
            download.waitForFinished();  // rethrows its failure, which ends the run
        gaps.keepLongest(longestGap);
    }
    EventLoopGaps::report(state, longestGap);
}
BENCHMARK(PlainDownloads)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void ProcessGeoFilesCall(benchmark::State& state)
{
    Mirror& m = mirror(state);
    EventLoopGaps::Longest longestGap;
    for (auto _ : state) {
        EventLoopGaps gaps;
        await(processGeoFiles(core().client, m.geo->processGeoFilesRequest()));
        gaps.keepLongest(longestGap);
    }
    EventLoopGaps::report(state, longestGap);
}
BENCHMARK(ProcessGeoFilesCall)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void DownloadAndProcessGeo(benchmark::State& state)
{
    Mirror& m = mirror(state);
    EventLoopGaps::Longest longestGap;
    for (auto _ : state) {
        EventLoopGaps gaps;
        await(m.geo->downloadAndProcessGeo().result());
        gaps.keepLongest(longestGap);
    }
    EventLoopGaps::report(state, longestGap);
}
BENCHMARK(DownloadAndProcessGeo)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kaliro::routing
