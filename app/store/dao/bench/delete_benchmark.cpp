// Deleting a catalogue's nodes, each a member of a group, so that every delete also
// cascades into the relation tables: at 10,000 and 100,000 nodes with the indexes the
// store creates on the relation tables' node columns, and at 10,000 without them (a
// file as earlier builds left it, where each deleted node scans both tables). Run by
// hand from the release build: bin/store_dao_benchmark --benchmark_filter=Delete.
#include "app/store/dao/bench/node_catalogue.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace kaliro::store {
namespace {

using bench::benchmarkHooks;
using bench::nodeCatalogue;

void BM_DeleteNodes(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool indexed = state.range(1) == 1;
    QTemporaryDir dir;
    AppDatabase db(benchmarkHooks(dir));
    const OutboundHandlerDao dao(db);
    if (!indexed) {
        db.run([](Connection& c) {
              c.execute(QStringLiteral("DROP INDEX outbound_handler_group_relations_handler_id"));
              c.execute(QStringLiteral("DROP INDEX selector_handler_relations_handler_id"));
          }).waitForFinished();
    }
    const QList<OutboundHandler> nodes = nodeCatalogue(count);
    for (auto _ : state) {
        state.PauseTiming();
        dao.insertNodesIntoGroup(nodes, QStringLiteral("bench")).waitForFinished();
        QList<qint64> ids;
        for (const OutboundHandler& node : dao.queryNodes().result())
            ids << node.id;
        state.ResumeTiming();
        dao.deleteNodes(ids).waitForFinished();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
// {nodes, 1: with the indexes / 0: without}
BENCHMARK(BM_DeleteNodes)
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
}  // namespace kaliro::store
