// Writing and reading a catalogue of 10,000 nodes, the size a large subscription set
// reaches. Run by hand from the release build: bin/store_benchmark. The work runs on
// the store's worker thread, so wall time is what counts.
#include "app/store/app_database.h"
#include "app/store/bench/benchmark_database.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace kaliro::store {
namespace {

using bench::benchmarkHooks;
using bench::catalogueNode;
using bench::kNodes;

// Builds the catalogue with figures that vary by index: node 301 gets speed 150.5 and ping 1, as
// pings repeat every 300 nodes.
QList<OutboundHandlersCompanion> nodes()
{
    QList<OutboundHandlersCompanion> list;
    list.reserve(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        OutboundHandlersCompanion c;
        c.config = catalogueNode(i);
        c.countryCode = QStringLiteral("DE");
        c.speed = i * 0.5;
        c.ping = i % 300;
        list << c;
    }
    return list;
}

void insertAll(AppDatabase& db, const QList<OutboundHandlersCompanion>& list)
{
    // One transaction holds the whole list, so its rows commit together or not at all. The wait
    // blocks the caller until the worker is done.
    db.transaction([list](Connection& c) {
          for (const OutboundHandlersCompanion& node : list)
              c.insert(node);
      })
        .waitForFinished();
}

void BM_InsertTenThousandNodesInOneTransaction(benchmark::State& state)
{
    QTemporaryDir dir;
    // Declared after the directory, so it is destroyed first: the worker stops and the connection
    // closes before the files are deleted. The first job opens the file, which puts that cost into
    // the first iteration.
    AppDatabase db(benchmarkHooks(dir));
    const QList<OutboundHandlersCompanion> list = nodes();
    for (auto _ : state) {
        insertAll(db, list);
        // Emptied with the clock paused, and waited for, so that every iteration inserts into an
        // empty table.
        state.PauseTiming();
        db.remove(Query<OutboundHandlersTable>()).waitForFinished();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_InsertTenThousandNodesInOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTenThousandNodes(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(benchmarkHooks(dir));
    // Filled before the loop, so neither opening the file nor inserting is timed.
    insertAll(db, nodes());
    for (auto _ : state) {
        const QList<OutboundHandler> rows = db.select(Query<OutboundHandlersTable>()).result();
        if (rows.size() != kNodes)
            state.SkipWithError("wrong row count");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_ReadTenThousandNodes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kaliro::store

BENCHMARK_MAIN();
