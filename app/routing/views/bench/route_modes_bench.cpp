// The Mode section with 10,000 nodes and a custom mode of 5,000 rules (and of 50,000) naming nodes,
// selectors and sets (the configuration benchmarks' catalogue), over a real store
// file, offscreen: the chip to the painted rule list, a drag written, next to a plain
// UPDATE of the same blobs, and the configuration build of that mode. Run by hand
// from the release build: bin/route_modes_bench.
#include "app/base/app_directories.h"
#include "app/core_control/config/bench/large_catalogue.h"
#include "app/core_control/config/store_config_reader.h"
#include "app/routing/control/router_rule_edits.h"
#include "app/routing/views/modes/route_modes_view.h"
#include "app/store/init_database.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include <map>
#include <memory>

using namespace kaliro;
using namespace kaliro::core_control::bench;

namespace {

// A store file of the catalogue with a custom mode of `rules` rules, made once per size.
struct Catalogue {
    explicit Catalogue(int rules) : setting(dir)
    {
        // The default rows name files in the support directory.
        setAppSupportDirectory(setting.environment.supportDirectory());
        store::OpenHooks hooks = store::applicationOpenHooks();
        hooks.databasePath = [path = setting.environment.databaseFilePath()] { return path; };
        hooks.temporaryDirectory = [path = dir.path()] { return path; };
        db = std::make_unique<store::AppDatabase>(hooks);
        fillCatalogue(*db, rules);
        mode = store::managers(*db).customRouteModes().where([](const auto& f) { return f.name == kModeName; }).getOne().result();
    }
    QTemporaryDir dir;
    BenchmarkSetting setting;
    std::unique_ptr<store::AppDatabase> db;
    store::CustomRouteMode mode;
};

// The benchmarks run at 5,000 rules and at ten times that.
Catalogue& catalogue(const benchmark::State& state)
{
    static std::map<int, std::unique_ptr<Catalogue>> shared;
    const int rules = int(state.range(0));
    std::unique_ptr<Catalogue>& made = shared[rules];
    if (!made)
        made = std::make_unique<Catalogue>(rules);
    return *made;
}

void waitFor(const QFuture<void>& future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

routing::RouteModesContext context(Catalogue& shown, const LayoutModel& layout)
{
    return {store::managers(*shown.db), [](const core_control::ProxyStateEvent&) {},
            [](const QString&, const std::optional<zuel::RuleConfig>&, routing::StoreRule) {}, &layout, FormDialogHost{}};
}

// From choosing the custom mode's chip to the section painted with its rule list.
void BM_ChipToRuleListPainted(benchmark::State& state)
{
    Catalogue& shown = catalogue(state);
    const LayoutModel layout{1000};
    routing::RouteModesView view(context(shown, layout));
    view.resize(1000, 800);
    view.show();
    while (view.model().state().loading)
        QCoreApplication::processEvents();
    const qint64 id = shown.mode.id;
    QPixmap picture(view.size());
    for (auto _ : state) {
        view.model().showMode(id);
        QCoreApplication::processEvents();
        view.render(&picture);
        state.PauseTiming();
        view.model().showMode(DefaultRouteMode::black);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChipToRuleListPainted)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A rule dragged from the top to the bottom, written through the model as the Mode
// section's editor hands it on: the change made on the model's row.
void BM_DragWritten(benchmark::State& state)
{
    Catalogue& shown = catalogue(state);
    routing::RouteModesModel model(store::managers(*shown.db), [](const core_control::ProxyStateEvent&) {});
    while (model.state().loading)
        QCoreApplication::processEvents();
    const qint64 id = shown.mode.id;
    const routing::ModeChange drag = [](store::CustomRouteMode& row) {
        routing::moveRule(row.routerConfig.edit(), 0, row.routerConfig->rules_size());
    };
    for (auto _ : state)
        waitFor(model.changeCustomMode(id, drag));
}
BENCHMARK(BM_DragWritten)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same two blobs written by a plain UPDATE statement, changed as the drag changes
// them: SQLite rewrites only the pages whose bytes differ, so writing the stored bytes
// again would write next to nothing.
void BM_PlainUpdateOfTheBlobs(benchmark::State& state)
{
    Catalogue& shown = catalogue(state);
    const store::CustomRouteMode row = shown.mode;
    zuel::RouterConfig router = *row.routerConfig;
    for (auto _ : state) {
        routing::moveRule(router, 0, router.rules_size());
        const QByteArray routerBytes = QByteArray::fromStdString(router.SerializeAsString());
        const QByteArray dns = QByteArray::fromStdString(row.dnsRules->SerializeAsString());
        waitFor(shown.db->run([routerBytes, dns, id = row.id](store::Connection& c) {
            c.execute(QStringLiteral("UPDATE custom_route_modes SET router_config = ?, dns_rules = ? WHERE id = ?"),
                      {store::SqlValue(routerBytes), store::SqlValue(dns), store::SqlValue(id)});
        }));
    }
}
BENCHMARK(BM_PlainUpdateOfTheBlobs)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The configuration build of that mode, store reads included.
void BM_BuildConfigOfTheMode(benchmark::State& state)
{
    Catalogue& shown = catalogue(state);
    core_control::CoreConfigBuilder builder(std::make_shared<core_control::StoreConfigReader>(*shown.db), shown.setting.prefs,
                                            shown.setting.environment, shown.setting.wintun);
    measureBuilds(state, builder);
}
BENCHMARK(BM_BuildConfigOfTheMode)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
