// A latency test of every node of a 1,000-node list, run by the node list as the
// application runs it (32 calls at once, results applied once per 100 ms tick)
// against the development core, which times a TCP connect per node to a loopback
// socket of this program. Run by hand from the release build: bin/node_latency_bench.
// Prints when every result was shown and when every result was stored, how often
// results were applied and the shortest time between two applies, and the longest
// gap of the UI thread's event loop (a 1 ms timer's late ticks).
#include "app/base/app_directories.h"
#include "app/base/futures.h"
#include "app/core_control/api_client/core_client.h"
#include "app/nodes/bench/event_loop_waits.h"
#include "app/nodes/bench/probe_port.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/node_list/testing/idle_doubles.h"
#include "app/store/bench/benchmark_database.h"

#include "zuel/clientgrpc.pb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace kaliro::nodes {
namespace {

constexpr int kNodes = 1000;

using bench::wait;
using bench::waitUntil;

int run()
{
    QTemporaryDir dir;
    setAppSupportDirectory(dir.path());
    store::AppDatabase db(store::bench::benchmarkHooks(dir));
    store::OutboundHandlerDao dao(db);
    const quint16 port = bench::probePort();
    QList<store::OutboundHandler> nodes;
    for (int i = 0; i < kNodes; ++i) {
        store::HandlerConfig config;
        config.mutable_outbound()->set_tag("node " + std::to_string(i));
        config.mutable_outbound()->set_address("127.0.0.1");
        config.mutable_outbound()->set_port(port);
        nodes << store::OutboundHandler(config);
    }
    wait(dao.insertNodeGroup(QStringLiteral("bench")));
    wait(dao.insertNodesIntoGroup(nodes, QStringLiteral("bench")));

    const QString prefsPath = dir.filePath(QStringLiteral("preferences.json"));
    PreferenceStore prefs(std::make_shared<PreferencesFile>(prefsPath, PreferencesFile::readValues(prefsPath)));
    testing::IdleNodeListCore core;
    testing::IdleSubscriptionUpdater updates;
    core_control::CoreClient client;
    wait(client.start());
    NodeListController list(dao, core, client, updates, prefs);
    list.add(LoadNodeListEvent{});
    waitUntil([&] { return list.state().nodes.size() == kNodes; });

    QElapsedTimer clock;
    qint64 longestGap = 0, lastBeat = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastBeat);
        lastBeat = now;
    });
    std::vector<qint64> applies;
    qint64 shownAt = -1;
    QObject context;
    bool marked = false;
    const NodeRow* lastRows = nullptr;
    auto states = list.stream().subscribe(&context, [&](const NodeListState& s) {
        const auto tested = std::count_if(s.nodes.begin(), s.nodes.end(), [](const NodeRow& r) { return !r->latencyTesting; });
        // A state that leaves the rows as they were (a group list read again) applies nothing.
        const bool sameRows = s.nodes.constData() == lastRows;
        lastRows = s.nodes.constData();
        if (!marked) {
            marked = tested == 0;
            return;
        }
        if (sameRows)
            return;
        applies.push_back(clock.nsecsElapsed());
        if (tested == kNodes && shownAt < 0)
            shownAt = clock.nsecsElapsed();
    });

    clock.start();
    beat.start(1);
    list.add(LatencyTestEvent{});
    const qint64 started = clock.nsecsElapsed();
    waitUntil([&] { return shownAt >= 0; });
    qint64 storedAt = -1;
    while (storedAt < 0) {
        const QList<store::OutboundHandler> stored = wait(dao.queryNodes());
        if (std::all_of(stored.begin(), stored.end(), [](const store::OutboundHandler& n) { return n.ok == 1 && n.ping > 0; }))
            storedAt = clock.nsecsElapsed();
    }
    beat.stop();

    qint64 shortestBetween = -1;
    for (size_t i = 1; i < applies.size(); ++i) {
        const qint64 between = applies[i] - applies[i - 1];
        shortestBetween = shortestBetween < 0 ? between : std::min(shortestBetween, between);
    }
    std::printf("nodes %d, cores %u\n", kNodes, std::thread::hardware_concurrency());
    std::printf("every result shown after %.0f ms, stored after %.0f ms\n", shownAt / 1e6, storedAt / 1e6);
    std::printf("results applied %zu times, at least %.1f ms apart\n", applies.size(), shortestBetween / 1e6);
    std::printf("the test event itself took %.1f ms\n", started / 1e6);
    std::printf("longest event-loop gap %.1f ms (1 ms timer)\n", longestGap / 1e6);
    return 0;
}

}  // namespace
}  // namespace kaliro::nodes

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return kaliro::nodes::run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
