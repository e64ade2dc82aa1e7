// The node list over a catalogue of 10,000 stored nodes: the load to the first state
// a view sees (the store's read included), a sort by each column (also of 100,000),
// the switch to a group of 5,000, and deleting every node at once (also of 100,000).
// Run by hand from the release build: bin/node_list_benchmark.
// States reach views through the event loop, so each measurement runs the loop until
// the awaited state has been delivered; wall time is what counts.
#include "app/base/preferences_file.h"
#include "app/core_control/api_client/core_client.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/node_list/node_sort.h"
#include "app/nodes/node_list/testing/idle_doubles.h"
#include "app/store/dao/bench/node_catalogue.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <time.h>

#include <benchmark/benchmark.h>

namespace kaliro::nodes {
namespace {

using store::bench::kNodes;

// The core as the list sees it, counting the notices that follow stored changes.
class NoticeCountingCore : public testing::IdleNodeListCore {
public:
    QFuture<void> notifyHandlerChange() override
    {
        ++notices;
        return doneFuture();
    }
    int notices = 0;
};

// A store of `count` nodes (10,000 by default), half of them in the group "half" and
// the other half in "other half", and preferences in a temporary directory.
class NodeListBench {
public:
    explicit NodeListBench(int count = kNodes)
        : m_db(store::bench::benchmarkHooks(m_dir)),
          m_prefsFile(std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), QJsonObject())),
          m_prefs(m_prefsFile)
    {
        const QList<store::OutboundHandler> nodes = store::bench::nodeCatalogue(count);
        dao().insertNodesIntoGroup(nodes.first(count / 2), QStringLiteral("half")).waitForFinished();
        dao().insertNodesIntoGroup(nodes.sliced(count / 2), QStringLiteral("other half")).waitForFinished();
    }
    int notices() const { return m_core.notices; }

    store::OutboundHandlerDao dao() { return store::OutboundHandlerDao(m_db); }
    std::unique_ptr<NodeListController> controller()
    {
        return std::make_unique<NodeListController>(dao(), m_core, m_client, m_updater, m_prefs);
    }
    store::OutboundHandlerGroup group(const char* name)
    {
        for (const store::OutboundHandlerGroup& g : dao().nodeGroups().result())
            if (g.name == QLatin1String(name))
                return g;
        throw std::runtime_error("no such group");
    }

private:
    QTemporaryDir m_dir;
    store::AppDatabase m_db;
    std::shared_ptr<PreferencesFile> m_prefsFile;
    PreferenceStore m_prefs;
    NoticeCountingCore m_core;
    core_control::CoreClient m_client;
    testing::IdleSubscriptionUpdater m_updater;
};

// Sends the event and runs the event loop until a state that `done` accepts has
// been delivered to a subscriber, as a view would receive it.
void addAndAwait(NodeListController& controller, NodeListEvent event, const std::function<bool(const NodeListState&)>& done)
{
    QEventLoop loop;
    bool arrived = false;
    const StreamSubscription subscription = controller.stream().subscribe(&loop, [&](const NodeListState& state) {
        if (!arrived && done(state)) {
            arrived = true;
            loop.quit();
        }
    });
    controller.add(std::move(event));
    if (!arrived)
        loop.exec();
}

void BM_LoadNodeList(benchmark::State& state)
{
    NodeListBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<NodeListController> controller = bench.controller();
        state.ResumeTiming();
        addAndAwait(*controller, LoadNodeListEvent{}, [](const NodeListState& s) { return s.nodes.size() == kNodes; });
        state.PauseTiming();
        controller.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_LoadNodeList)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each run sorts rows as a load leaves them, none of their labels worked out yet and
// their configurations not yet parsed (a read parses none), of 10,000 nodes and of
// 100,000.
void BM_SortNodes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(2));
    NodeListBench bench(count);
    const NodeSort sort{Col(state.range(0)), state.range(1)};
    QList<store::OutboundHandler> stored;
    for (auto _ : state) {
        state.PauseTiming();
        stored = bench.dao().queryNodes().result();
        NodeRows rows;
        rows.reserve(stored.size());
        for (const store::OutboundHandler& node : stored)
            rows.push_back(makeRow(node));
        state.ResumeTiming();
        NodeRows sorted = sortNodes(std::move(rows), sort, 0);
        benchmark::DoNotOptimize(sorted);
        state.PauseTiming();
        sorted.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SortNodes)
    ->ArgNames({"column", "order", "nodes"})
    ->ArgsProduct({{int(Col::countryIcon)}, {1}, {kNodes, 10 * kNodes}})
    ->ArgsProduct({{int(Col::remark)}, {1}, {kNodes, 10 * kNodes}})
    ->ArgsProduct({{int(Col::protocol)}, {1}, {kNodes, 10 * kNodes}})
    ->ArgsProduct({{int(Col::usable)}, {-1}, {kNodes, 10 * kNodes}})
    ->ArgsProduct({{int(Col::speed)}, {-1}, {kNodes, 10 * kNodes}})
    ->ArgsProduct({{int(Col::ping)}, {1}, {kNodes, 10 * kNodes}})
    ->ArgsProduct({{int(Col::active)}, {-1}, {kNodes, 10 * kNodes}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Switches between two groups of 5,000 nodes, each run to the other one.
void BM_SelectGroup(benchmark::State& state)
{
    NodeListBench bench;
    const std::unique_ptr<NodeListController> controller = bench.controller();
    addAndAwait(*controller, LoadNodeListEvent{}, [](const NodeListState& s) { return s.nodes.size() == kNodes; });
    const store::NodeListGroup groups[] = {bench.group("half"), bench.group("other half")};
    int next = 0;
    for (auto _ : state) {
        const store::NodeListGroup& group = groups[next];
        // The first half of the ids is in "half"; the state that names the group
        // still holds the other group's rows.
        const bool firstHalf = next == 0;
        addAndAwait(*controller, SelectGroupEvent{group}, [&](const NodeListState& s) {
            return s.nodes.size() == kNodes / 2 && (s.nodes.front()->id <= kNodes / 2) == firstHalf;
        });
        next = 1 - next;
    }
    state.SetItemsProcessed(state.iterations() * kNodes / 2);
}
BENCHMARK(BM_SelectGroup)->Unit(benchmark::kMillisecond)->UseRealTime();

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Marks every node of a catalogue of `range(0)` and deletes them with one event, as the
// multi-select bar does. The time is the UI thread's CPU from the event until the store
// has deleted (the delete itself runs on the store's thread); "stall_ms" is the longest
// the event loop did not run a 1 ms timer meanwhile, "wall_ms" the time to the end of
// the stored delete.
void BM_DeleteAllNodes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    double worstStall = 0;
    double wall = 0;
    for (auto _ : state) {
        NodeListBench bench(count);
        const std::unique_ptr<NodeListController> controller = bench.controller();
        addAndAwait(*controller, LoadNodeListEvent{}, [&](const NodeListState& s) { return s.nodes.size() == count; });
        addAndAwait(*controller, MultiSelectEvent{true}, [](const NodeListState& s) { return s.multiSelect; });
        addAndAwait(*controller, CheckAllEvent{}, [](const NodeListState& s) { return s.nodes.front()->marked; });
        QList<qint64> ids;
        for (const NodeRow& row : controller->state().nodes)
            ids << row->id;

        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 stall = 0;
        QTimer ticks;
        ticks.setTimerType(Qt::PreciseTimer);
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            stall = std::max(stall, now - lastTick);
            lastTick = now;
        });
        const int noticesBefore = bench.notices();
        ticks.start();
        clock.start();
        const double cpuStart = threadCpuSeconds();
        addAndAwait(*controller, DeleteNodesEvent{ids}, [](const NodeListState& s) { return s.nodes.isEmpty(); });
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (bench.notices() > noticesBefore)
                loop.quit();
        });
        poll.start(1);
        loop.exec();
        const double cpu = threadCpuSeconds() - cpuStart;
        stall = std::max(stall, clock.nsecsElapsed() - lastTick);
        wall = std::max(wall, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        worstStall = std::max(worstStall, static_cast<double>(stall) / 1e6);
        state.SetIterationTime(cpu);
    }
    state.counters["stall_ms"] = worstStall;
    state.counters["wall_ms"] = wall;
}
BENCHMARK(BM_DeleteAllNodes)->Arg(10'000)->Arg(100'000)->Iterations(2)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace kaliro::nodes
