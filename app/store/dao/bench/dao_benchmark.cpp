// The node list's two heavy store calls over a catalogue of 10,000 nodes, the size a
// large subscription set reaches: reading the nodes back, and storing an import into
// a group; each beside the same work done with SQLite's C API alone, so that the
// ratio carries from one machine to another. Run by hand from the release build:
// bin/store_dao_benchmark. The work runs on the store's worker thread, so wall time
// is what counts.
#include "app/store/bench/benchmark_database.h"
#include "app/store/bench/paired_runs.h"
#include "app/store/dao/bench/node_catalogue.h"
#include "app/store/dao/bench/plain_node_rows.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

namespace kaliro::store {
namespace {

using bench::benchmarkHooks;
using bench::runPaired;
using bench::workerCpuMs;
using bench::kNodes;
using bench::nodeCatalogue;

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

// BM_QueryNodes/0 against its yardstick, paired, at the number of rows given; the
// second argument, when 1, maps the file into memory (PRAGMA mmap_size) for both.
void BM_QueryNodesAgainstPlainRead(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    AppDatabase db(benchmarkHooks(dir));
    const OutboundHandlerDao dao(db);
    dao.insertNodesIntoGroup(nodeCatalogue(count), QStringLiteral("bench")).waitForFinished();
    if (state.range(1) == 1)
        db.run([](Connection& c) { c.query(QStringLiteral("PRAGMA mmap_size = 268435456"), {}, [](sqlite3_stmt*) {}); }).waitForFinished();
    const auto storeRead = [&] { benchmark::DoNotOptimize(dao.queryNodes(NodeQuery()).result()); };
    const auto plainRead = [&] {
        benchmark::DoNotOptimize(db.run([](Connection& c) { return bench::readPlainNodes(c.handle()); }).result());
    };
    runPaired(state, "store", storeRead, "plain", plainRead, [] {});
}
BENCHMARK(BM_QueryNodesAgainstPlainRead)
    ->ArgsProduct({{10000, 50000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// The same pair, each read the first of a newly opened store (opened untimed): the
// configurations are all checked, none is known from an earlier read.
void BM_FirstQueryNodesAgainstPlainRead(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    auto db = std::make_unique<AppDatabase>(benchmarkHooks(dir));
    OutboundHandlerDao(*db).insertNodesIntoGroup(nodeCatalogue(count), QStringLiteral("bench")).waitForFinished();
    const auto reopen = [&] {
        db.reset();
        db = std::make_unique<AppDatabase>(benchmarkHooks(dir));
        db->run([](Connection&) {}).waitForFinished();
    };
    reopen();
    const auto storeRead = [&] { benchmark::DoNotOptimize(OutboundHandlerDao(*db).queryNodes(NodeQuery()).result()); };
    const auto plainRead = [&] {
        benchmark::DoNotOptimize(db->run([](Connection& c) { return bench::readPlainNodes(c.handle()); }).result());
    };
    runPaired(state, "store", storeRead, "plain", plainRead, reopen);
}
BENCHMARK(BM_FirstQueryNodesAgainstPlainRead)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// BM_InsertNodesIntoGroup against its yardstick, paired, at the number of rows given;
// the store is emptied between the inserts, untimed.
void BM_InsertNodesIntoGroupAgainstPlainInsert(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    AppDatabase db(benchmarkHooks(dir));
    const OutboundHandlerDao dao(db);
    const QList<OutboundHandler> nodes = nodeCatalogue(count);
    const std::vector<bench::PlainNode> plain = bench::plainNodes(nodes);
    const auto storeInsert = [&] { dao.insertNodesIntoGroup(nodes, QStringLiteral("bench")).waitForFinished(); };
    const auto plainInsert = [&] {
        db.run([&plain](Connection& c) { bench::insertPlainNodesIntoGroup(c.handle(), plain, "bench"); }).waitForFinished();
    };
    const auto empty = [&] {
        dao.deleteNodeGroup(QStringLiteral("bench")).waitForFinished();
        db.remove(Query<OutboundHandlersTable>().where(OutboundHandlersTable().id > 0)).waitForFinished();
    };
    runPaired(state, "store", storeInsert, "plain", plainInsert, empty);
}
BENCHMARK(BM_InsertNodesIntoGroupAgainstPlainInsert)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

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
