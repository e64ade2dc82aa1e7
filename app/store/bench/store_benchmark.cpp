// Writing and reading a catalogue of 10,000 nodes, the size a large subscription set
// reaches. Run by hand from the release build: bin/store_benchmark. The work runs on
// the store's worker thread, so wall time is what counts.
#include "app/store/app_database.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace kaliro::store {
namespace {

constexpr int kNodes = 10000;

OpenHooks benchmarkHooks(const QTemporaryDir& dir)
{
    OpenHooks hooks;
    hooks.databasePath = [path = dir.filePath(QLatin1String(kDatabaseFileName))] { return path; };
    hooks.temporaryDirectory = [path = dir.path()] { return path; };
    hooks.migrateSchema = [](sqlite3*, int) {};
    hooks.upgradeDropsSecrets = [](int) { return false; };
    hooks.insertDefaultData = [](sqlite3*) {};
    return hooks;
}

QList<OutboundHandlersCompanion> nodes()
{
    QList<OutboundHandlersCompanion> list;
    list.reserve(kNodes);
    for (int i = 0; i < kNodes; ++i) {
        HandlerConfig config;
        auto* outbound = config.mutable_outbound();
        outbound->set_tag(std::to_string(i + 1));
        outbound->set_address("node-" + std::to_string(i) + ".example.com");
        outbound->set_port(443);
        OutboundHandlersCompanion c;
        c.config = config;
        c.countryCode = QStringLiteral("DE");
        c.speed = i * 0.5;
        c.ping = i % 300;
        list << c;
    }
    return list;
}

void insertAll(AppDatabase& db, const QList<OutboundHandlersCompanion>& list)
{
    db.transaction([list](Connection& c) {
          for (const OutboundHandlersCompanion& node : list)
              c.insert(node);
      })
        .waitForFinished();
}

void BM_InsertTenThousandNodesInOneTransaction(benchmark::State& state)
{
    QTemporaryDir dir;
    AppDatabase db(benchmarkHooks(dir));
    const QList<OutboundHandlersCompanion> list = nodes();
    for (auto _ : state) {
        insertAll(db, list);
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
