// The node list's two heavy store calls over a catalogue of 10,000 nodes, the size a
// large subscription set reaches: reading the nodes back, and storing an import into
// a group. Run by hand from the release build: bin/store_dao_benchmark. The work runs
// on the store's worker thread, so wall time is what counts.
#include "app/store/bench/benchmark_database.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>

namespace kaliro::store {
namespace {

using bench::benchmarkHooks;
using bench::catalogueNode;
using bench::kNodes;

// CPU time the store's worker thread has used so far: on a busy machine wall time
// also counts the waits for a core, this does not.
double workerCpuMs(AppDatabase& db)
{
    return db.run([](Connection&) {
                 timespec t{};
                 clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
                 return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
             })
        .result();
}

// Nodes shaped like an imported subscription: TLS over WebSocket, packed settings.
QList<OutboundHandler> catalogue()
{
    QList<OutboundHandler> list;
    list.reserve(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        HandlerConfig config = catalogueNode(i);
        auto* outbound = config.mutable_outbound();
        outbound->mutable_transport()->mutable_websocket();
        outbound->mutable_transport()->mutable_tls()->set_servername("cdn-" + std::to_string(i % 50) + ".example.com");
        outbound->mutable_protocol()->set_type_url("type.googleapis.com/zuel.proxy.VlessClientConfig");
        outbound->mutable_protocol()->set_value(std::string(48, char('a' + i % 26)));
        OutboundHandler node(config);
        node.ok = i % 3 - 1;
        node.speed = (i * 37) % 1000 * 0.25;
        node.countryCode = i % 4 ? QStringLiteral("JP") : QString();
        list << node;
    }
    return list;
}

void BM_QueryNodes(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(benchmarkHooks(dir));
    const OutboundHandlerDao dao(db);
    dao.insertNodesIntoGroup(catalogue(), QStringLiteral("bench")).waitForFinished();
    NodeQuery query;
    if (state.range(0) == 1) {
        query.usableOnly = true;
        query.fastestFirst = true;
    }
    double workerMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = workerCpuMs(db);
        state.ResumeTiming();
        const QList<OutboundHandler> rows = dao.queryNodes(query).result();
        benchmark::DoNotOptimize(rows);
        state.PauseTiming();
        workerMs += workerCpuMs(db) - before;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["worker_cpu_ms"] = workerMs / double(state.iterations());
}
// 0: every node; 1: the usable ones, fastest first.
BENCHMARK(BM_QueryNodes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InsertNodesIntoGroup(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(benchmarkHooks(dir));
    const OutboundHandlerDao dao(db);
    const QList<OutboundHandler> nodes = catalogue();
    double workerMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = workerCpuMs(db);
        state.ResumeTiming();
        dao.insertNodesIntoGroup(nodes, QStringLiteral("bench")).waitForFinished();
        state.PauseTiming();
        workerMs += workerCpuMs(db) - before;
        dao.deleteNodeGroup(QStringLiteral("bench")).waitForFinished();
        db.remove(Query<OutboundHandlersTable>().where(OutboundHandlersTable().id > 0)).waitForFinished();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
    state.counters["worker_cpu_ms"] = workerMs / double(state.iterations());
}
BENCHMARK(BM_InsertNodesIntoGroup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kaliro::store
