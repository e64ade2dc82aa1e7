// The node list over a catalogue of 10,000 stored nodes: the load to the first state
// a view sees (the store's read included), a sort by each column, and the switch to
// a group of 5,000. Run by hand from the release build: bin/node_list_benchmark.
// States reach views through the event loop, so each measurement runs the loop until
// the awaited state has been delivered; wall time is what counts.
#include "app/base/preferences_file.h"
#include "app/core_control/api_client/core_client.h"
#include "app/nodes/node_list/node_list_controller.h"
#include "app/nodes/node_list/node_sort.h"
#include "app/nodes/node_list/testing/idle_doubles.h"
#include "app/store/dao/bench/node_catalogue.h"

#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace kaliro::nodes {
namespace {

using store::bench::kNodes;

// A store of 10,000 nodes, half of them in the group "half" and the other half in
// "other half", and preferences in a temporary directory.
class NodeListBench {
public:
    NodeListBench()
        : m_db(store::bench::benchmarkHooks(m_dir)),
          m_prefsFile(std::make_shared<PreferencesFile>(m_dir.filePath(QStringLiteral("preferences.json")), QJsonObject())),
          m_prefs(m_prefsFile)
    {
        const QList<store::OutboundHandler> nodes = store::bench::nodeCatalogue();
        dao().insertNodesIntoGroup(nodes.first(kNodes / 2), QStringLiteral("half")).waitForFinished();
        dao().insertNodesIntoGroup(nodes.sliced(kNodes / 2), QStringLiteral("other half")).waitForFinished();
    }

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
    testing::IdleNodeListCore m_core;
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

// Each run sorts rows as a load leaves them, none of their labels worked out yet.
void BM_SortNodes(benchmark::State& state)
{
    NodeListBench bench;
    const QList<store::OutboundHandler> stored = bench.dao().queryNodes().result();
    const NodeSort sort{Col(state.range(0)), state.range(1)};
    for (auto _ : state) {
        state.PauseTiming();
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
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_SortNodes)
    ->ArgNames({"column", "order"})
    ->Args({int(Col::countryIcon), 1})
    ->Args({int(Col::remark), 1})
    ->Args({int(Col::protocol), 1})
    ->Args({int(Col::usable), -1})
    ->Args({int(Col::speed), -1})
    ->Args({int(Col::ping), 1})
    ->Args({int(Col::active), -1})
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

}  // namespace
}  // namespace kaliro::nodes
