// Importing 1,000, 10,000 and 100,000 share links of mixed protocols and transports as the application
// does it: the development core's Api.Decode through the core client, the import
// posting the decoded nodes to the node list with their group selected, the store
// inserting them, and the node table showing the rows. Then the area update the list
// starts on its own: a usability test per node through the API server (TCP connects
// to a loopback socket of this program, 32 at once), GeoIP for the addresses that
// answered, the countries stored and the rows shown again. Run by hand from the
// release build: bin/node_import_benchmark (offscreen platform).
//
// The time is from the core's Decode reply to the table showing the rows (manual
// time); `decode_ms` is the core's decoding before it, `area_ms` the area update
// after it and `area_cpu_s` the CPU time of all the process's threads during it. `ui_stretch_*_ms` is the longest time the UI thread did
// not get back to its event loop, as a 1 ms precise timer's longest gap, during the import and during the area update. `peak_rss_mb` is the
// process's peak resident size.
#include "app/base/app_directories.h"
#include "app/base/flow.h"
#include "app/core_control/api_client/core_client.h"
#include "app/core_control/controller/handler_usability.h"
#include "app/core_control/paths/app_paths.h"
#include "app/nodes/bench/event_loop_waits.h"
#include "app/nodes/bench/probe_port.h"
#include "app/nodes/import/bench/mixed_share_links.h"
#include "app/nodes/import/node_import.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/node_list/testing/idle_doubles.h"
#include "app/nodes/views/node_table_model.h"
#include "app/nodes/views/node_table_view.h"
#include "app/store/bench/benchmark_database.h"
#include "platform/core_library/testing/dev_core_handle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <stdexcept>

namespace kaliro::nodes {
namespace {

const QString kGroup = QStringLiteral("Imported");
const QList<Col> kColumns{Col::countryIcon, Col::remark, Col::address, Col::protocol, Col::usable, Col::ping, Col::speed, Col::active};

using bench::awaitState;
using bench::wait;
using bench::waitUntil;

// The CPU time of every thread of the process (the development core's included).
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The usability test as the core controller makes it (HandlerUsability): Api.HandlerUsable
// for the node, then its usability, latency and exit address stored, once per tick.
class UsabilityThroughApiServer : public testing::IdleNodeListCore {
public:
    UsabilityThroughApiServer(core_control::CoreClient& client, store::OutboundHandlerDao dao)
        : m_usability(&m_context, dao, [&client](const zuel::api::HandlerUsableRequest& r) { return client.handlerUsable(r); })
    {}

    QFuture<StoredNode> testHandlerUsability(const store::OutboundHandler& node) override { return m_usability.test(node); }

private:
    QObject m_context;
    core_control::HandlerUsability m_usability;
};

// The longest gap between two ticks of a 1 ms precise timer since the last reset:
// how long the UI thread kept away from its event loop, in wall time and in the
// thread's own CPU time (the first also counts the time another process had the
// core; the second is the work done in one go).
class LoopWatchdog {
public:
    LoopWatchdog()
    {
        m_beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            m_longest = std::max(m_longest, now - m_last);
            m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
            m_last = now;
            m_lastCpu = cpu;
        });
        m_clock.start();
        m_beat.start(1);
    }
    void reset()
    {
        m_last = m_clock.nsecsElapsed();
        m_lastCpu = threadCpuNs();
        m_longest = m_longestCpu = 0;
    }
    double longestMs() const { return m_longest / 1e6; }
    double longestCpuMs() const { return m_longestCpu / 1e6; }

private:
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }

    QElapsedTimer m_clock;
    QTimer m_beat;
    qint64 m_last = 0, m_lastCpu = 0;
    qint64 m_longest = 0, m_longestCpu = 0;
};

// A profile with the development core's API server, a node list showing the empty
// group "Imported" and a node table over the list's rows.
class ImportBench {
public:
    explicit ImportBench(int links)
        : m_links(links), m_db(store::bench::benchmarkHooks(m_dir)),
          m_prefs(std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), QJsonObject())),
          m_text(QString::fromStdString(bench::mixedShareLinks(links, "127.0.0.1", bench::probePort())))
    {
        setAppSupportDirectory(m_dir.path());
        wait(m_client.start());
        // GeoIP answers only while geoip.dat exists; the development core reads no geo
        // data, so the loopback address is given a country.
        QFile geoip(core_control::geoipFilePath());
        if (!geoip.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write geoip.dat");
        m_devCore.reset();
        m_devCore.scriptReply("Api.GeoIP", "127.0.0.1", "JP");

        wait(dao().insertNodeGroup(kGroup));
        m_list.add(LoadNodeListEvent{});
        for (const store::OutboundHandlerGroup& group : wait(dao().nodeGroups()))
            if (group.name == kGroup)
                m_list.add(SelectGroupEvent{group});
        waitUntil([this] { return m_list.state().selectedGroup.has_value(); });
        m_states = m_list.stream().subscribe(&m_view, [this](const NodeListState& s) {
            m_view.nodeModel().setInputs({s.nodes, kColumns, 0, true, ProxySelectorMode::manual, 1000.0});
        });
        m_view.resize(1000, 700);
        m_view.layOutColumns(1000.0, false);
        m_view.show();
        QApplication::processEvents();
    }
    ~ImportBench() { m_devCore.reset(); }

    store::OutboundHandlerDao dao() { return store::OutboundHandlerDao(m_db); }

    // One import; the times of its parts in nanoseconds of `clock`.
    struct Times {
        qint64 started, replied, shown, areasShown;
        double importStretchMs, importCpuMs, areaStretchMs, areaCpuMs, areaProcessCpuS;
    };
    Times importOnce()
    {
        Times t{};
        ImportServices services{
            .dao = dao(),
            .decode =
                [&](const QString& text) {
                    return m_client.decode(text).then([&](const zuel::api::DecodeResponse& reply) {
                        t.replied = m_clock.nsecsElapsed();
                        return reply;
                    });
                },
            .askText = [](const QString&) { return std::optional<QString>(kGroup); },
            .postNodeEvent = [this](NodeListEvent event) { m_list.add(std::move(event)); },
            .addSubscription = [](const QString&, const QString&) {},
            .showFailedNodes = [](const QStringList&) {},
        };
        const NodeTableModel& model = m_view.nodeModel();
        m_watchdog.reset();
        t.started = m_clock.nsecsElapsed();
        const QFuture<void> imported = importNodesFromText(m_text, services);
        awaitState(m_list, [&] { return model.rowCount() == m_links; });
        t.shown = m_clock.nsecsElapsed();
        t.importStretchMs = m_watchdog.longestMs();
        t.importCpuMs = m_watchdog.longestCpuMs();
        m_watchdog.reset();
        const double cpuBefore = processCpuSeconds();
        awaitState(m_list, [&] {
            return model.rowCount() == m_links && std::all_of(model.inputs().rows.begin(), model.inputs().rows.end(),
                                                              [](const NodeRow& r) { return r->countryCode == QLatin1String("JP"); });
        });
        t.areasShown = m_clock.nsecsElapsed();
        t.areaStretchMs = m_watchdog.longestMs();
        t.areaCpuMs = m_watchdog.longestCpuMs();
        t.areaProcessCpuS = processCpuSeconds() - cpuBefore;
        wait(imported);
        return t;
    }
    // Deletes the imported nodes and waits until the table is empty again.
    void removeImported()
    {
        QList<qint64> ids;
        for (const NodeRow& row : m_list.state().nodes)
            ids << row->id;
        m_list.add(DeleteNodesEvent{ids});
        waitUntil([this] { return m_view.nodeModel().rowCount() == 0; });
        wait(dao().queryNodes());
        QCoreApplication::processEvents();
    }

private:
    int m_links;
    QTemporaryDir m_dir;
    store::AppDatabase m_db;
    PreferenceStore m_prefs;
    QString m_text;
    core_control::CoreClient m_client;
    devcore::testing::DevCoreHandle m_devCore;
    UsabilityThroughApiServer m_core{m_client, dao()};
    testing::IdleSubscriptionUpdater m_updater;
    NodeListController m_list{dao(), m_core, m_client, m_updater, m_prefs};
    NodeTableView m_view{NodeListActions{}};
    StreamSubscription m_states;
    QElapsedTimer m_clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    LoopWatchdog m_watchdog;
};

double maxOf(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

void BM_ImportShareLinks(benchmark::State& state)
{
    const int links = static_cast<int>(state.range(0));
    ImportBench bench(links);
    double decodeMs = 0, areaMs = 0, areaCpuS = 0, importStretch = 0, importCpu = 0, areaStretch = 0, areaCpu = 0;
    for (auto _ : state) {
        const ImportBench::Times t = bench.importOnce();
        state.SetIterationTime((t.shown - t.replied) / 1e9);
        decodeMs += (t.replied - t.started) / 1e6;
        areaMs += (t.areasShown - t.shown) / 1e6;
        areaCpuS += t.areaProcessCpuS;
        importStretch = std::max(importStretch, t.importStretchMs);
        importCpu = std::max(importCpu, t.importCpuMs);
        areaStretch = std::max(areaStretch, t.areaStretchMs);
        areaCpu = std::max(areaCpu, t.areaCpuMs);
        bench.removeImported();
    }
    const double runs = double(state.iterations());
    state.counters["decode_ms"] = decodeMs / runs;
    state.counters["area_ms"] = areaMs / runs;
    state.counters["area_cpu_s"] = areaCpuS / runs;
    state.counters["ui_stretch_import_ms"] = importStretch;
    state.counters["ui_stretch_area_ms"] = areaStretch;
    state.counters["ui_cpu_import_ms"] = importCpu;
    state.counters["ui_cpu_area_ms"] = areaCpu;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
    state.SetItemsProcessed(state.iterations() * links);
}
// The peak resident size is the process's: run one size alone for its figure
// (--benchmark_filter=BM_ImportShareLinks/100000).
BENCHMARK(BM_ImportShareLinks)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(1000)->Iterations(5)->ComputeStatistics("max", maxOf);
BENCHMARK(BM_ImportShareLinks)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(10'000)->Iterations(2)->ComputeStatistics("max", maxOf);
BENCHMARK(BM_ImportShareLinks)->Unit(benchmark::kMillisecond)->UseManualTime()->Arg(100'000)->Iterations(1);

}  // namespace
}  // namespace kaliro::nodes
