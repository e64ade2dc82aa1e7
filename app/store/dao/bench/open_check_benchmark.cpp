// What the check of the file's pages adds to opening the store: SQLite's quick check
// over a catalogue of 10,000 and of 100,000 nodes, beside the whole open (the first job
// of a new database object over the same file, check included). Run by hand from the
// release build: bin/store_dao_benchmark --benchmark_filter=OpenCheck.
#include "app/store/dao/bench/node_catalogue.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace kaliro::store {
namespace {

void BM_OpenCheck(benchmark::State& state)
{
    const int count = int(state.range(0));
    QTemporaryDir dir;
    {
        AppDatabase db(bench::benchmarkHooks(dir));
        OutboundHandlerDao(db).insertNodesIntoGroup(bench::nodeCatalogue(count), QStringLiteral("bench")).waitForFinished();
    }
    using Clock = std::chrono::steady_clock;
    double openMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Clock::time_point start = Clock::now();
        AppDatabase db(bench::benchmarkHooks(dir));
        db.run([](Connection&) {}).waitForFinished();
        openMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.ResumeTiming();
        db.run([](Connection& c) { c.execute(QStringLiteral("PRAGMA quick_check")); }).waitForFinished();
    }
    state.counters["open_ms"] = openMs / double(state.iterations());
}
BENCHMARK(BM_OpenCheck)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kaliro::store
