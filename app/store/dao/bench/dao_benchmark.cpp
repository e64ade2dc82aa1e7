// The node list's two heavy store calls over a catalogue of 10,000 nodes, the size a
// large subscription set reaches: reading the nodes back, and storing an import into
// a group; each beside the same work done with SQLite's C API alone, so that the
// ratio carries from one machine to another. Run by hand from the release build:
// bin/store_dao_benchmark. The work runs on the store's worker thread, so wall time
// is what counts.
#include "app/store/bench/benchmark_database.h"
#include "app/store/dao/bench/node_catalogue.h"
#include "app/store/dao/bench/plain_node_rows.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace kaliro::store {
namespace {

using bench::benchmarkHooks;
using bench::kNodes;
using bench::nodeCatalogue;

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

void BM_QueryNodes(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(benchmarkHooks(dir));
    const OutboundHandlerDao dao(db);
    dao.insertNodesIntoGroup(nodeCatalogue(), QStringLiteral("bench")).waitForFinished();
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
    const QList<OutboundHandler> nodes = nodeCatalogue();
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

// The yardstick of BM_QueryNodes/0: the same rows and columns into plain structs.
void BM_PlainReadNodes(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(benchmarkHooks(dir));
    OutboundHandlerDao(db).insertNodesIntoGroup(nodeCatalogue(), QStringLiteral("bench")).waitForFinished();
    for (auto _ : state) {
        const std::vector<bench::PlainNode> rows = db.run([](Connection& c) { return bench::readPlainNodes(c.handle()); }).result();
        if (rows.size() != std::size_t(kNodes))
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PlainReadNodes)->Unit(benchmark::kMillisecond)->UseRealTime();

// BM_QueryNodes/0 against its yardstick in pairs, taking turns which goes first: on a
// shared machine the two blocks of time above can meet different loads, a pair of
// reads a moment apart meets the same. `ratio` is the store's time over the plain
// read's, summed over the pairs.
void BM_QueryNodesAgainstPlainRead(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(benchmarkHooks(dir));
    const OutboundHandlerDao dao(db);
    dao.insertNodesIntoGroup(nodeCatalogue(), QStringLiteral("bench")).waitForFinished();
    using Clock = std::chrono::steady_clock;
    const auto timed = [](auto read) {
        const Clock::time_point start = Clock::now();
        read();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    const auto storeRead = [&] { benchmark::DoNotOptimize(dao.queryNodes(NodeQuery()).result()); };
    const auto plainRead = [&] {
        benchmark::DoNotOptimize(db.run([](Connection& c) { return bench::readPlainNodes(c.handle()); }).result());
    };
    double storeMs = 0;
    double plainMs = 0;
    bool storeFirst = true;
    for (auto _ : state) {
        if (storeFirst) {
            storeMs += timed(storeRead);
            plainMs += timed(plainRead);
        } else {
            plainMs += timed(plainRead);
            storeMs += timed(storeRead);
        }
        storeFirst = !storeFirst;
    }
    state.counters["store_ms"] = storeMs / double(state.iterations());
    state.counters["plain_ms"] = plainMs / double(state.iterations());
    state.counters["ratio"] = storeMs / plainMs;
}
BENCHMARK(BM_QueryNodesAgainstPlainRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The yardstick of BM_InsertNodesIntoGroup: the same 20,000 rows, values at hand.
void BM_PlainInsertNodesIntoGroup(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(benchmarkHooks(dir));
    const OutboundHandlerDao dao(db);
    const std::vector<bench::PlainNode> nodes = bench::plainNodes(nodeCatalogue());
    for (auto _ : state) {
        db.run([&nodes](Connection& c) { bench::insertPlainNodesIntoGroup(c.handle(), nodes, "bench"); }).waitForFinished();
        state.PauseTiming();
        dao.deleteNodeGroup(QStringLiteral("bench")).waitForFinished();
        db.remove(Query<OutboundHandlersTable>().where(OutboundHandlersTable().id > 0)).waitForFinished();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PlainInsertNodesIntoGroup)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kaliro::store
