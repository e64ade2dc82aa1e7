// The Mode section with 10,000 nodes and a custom mode of 5,000 rules naming nodes,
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

using namespace kaliro;
using namespace kaliro::core_control::bench;

namespace {

constexpr int kModeRules = 5000;

// A store file of the catalogue with a 5,000-rule custom mode, made once.
struct Catalogue {
    Catalogue() : setting(dir)
    {
        setAppSupportDirectory(setting.environment.supportDirectory());
        store::OpenHooks hooks = store::applicationOpenHooks();
        hooks.databasePath = [path = setting.environment.databaseFilePath()] { return path; };
        hooks.temporaryDirectory = [path = dir.path()] { return path; };
        db = std::make_unique<store::AppDatabase>(hooks);
        fillCatalogue(*db, kModeRules);
        mode = store::managers(*db).customRouteModes().where([](const auto& f) { return f.name == kModeName; }).getOne().result();
    }
    QTemporaryDir dir;
    BenchmarkSetting setting;
    std::unique_ptr<store::AppDatabase> db;
    store::CustomRouteMode mode;
};

Catalogue& catalogue()
{
    static Catalogue shared;
    return shared;
}

void waitFor(const QFuture<void>& future)
{
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

routing::RouteModesContext context(const LayoutModel& layout)
{
    return {store::managers(*catalogue().db), [](const core_control::ProxyStateEvent&) {},
            [](const QString&, const std::optional<zuel::RuleConfig>&, routing::StoreRule) {}, &layout, FormDialogHost{}};
}

// From choosing the custom mode's chip to the section painted with its rule list.
void BM_ChipToRuleListPainted(benchmark::State& state)
{
    const LayoutModel layout{1000};
    routing::RouteModesView view(context(layout));
    view.resize(1000, 800);
    view.show();
    while (view.model().state().loading)
        QCoreApplication::processEvents();
    const qint64 id = catalogue().mode.id;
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
BENCHMARK(BM_ChipToRuleListPainted)->Unit(benchmark::kMillisecond)->UseRealTime();

// A rule dragged from the top to the bottom, written through the model.
void BM_DragWritten(benchmark::State& state)
{
    const LayoutModel layout{1000};
    routing::RouteModesModel model(store::managers(*catalogue().db), [](const core_control::ProxyStateEvent&) {});
    store::CustomRouteMode row = catalogue().mode;
    for (auto _ : state) {
        routing::moveRule(row.routerConfig, 0, row.routerConfig.rules_size());
        waitFor(model.saveCustomMode(row));
    }
}
BENCHMARK(BM_DragWritten)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same two blobs written by a plain UPDATE statement.
void BM_PlainUpdateOfTheBlobs(benchmark::State& state)
{
    const store::CustomRouteMode row = catalogue().mode;
    for (auto _ : state) {
        const QByteArray router = QByteArray::fromStdString(row.routerConfig.SerializeAsString());
        const QByteArray dns = QByteArray::fromStdString(row.dnsRules.SerializeAsString());
        waitFor(catalogue().db->run([router, dns, id = row.id](store::Connection& c) {
            c.execute(QStringLiteral("UPDATE custom_route_modes SET router_config = ?, dns_rules = ? WHERE id = ?"),
                      {store::SqlValue(router), store::SqlValue(dns), store::SqlValue(id)});
        }));
    }
}
BENCHMARK(BM_PlainUpdateOfTheBlobs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The configuration build of the 5,000-rule mode, store reads included.
void BM_BuildConfigOfTheMode(benchmark::State& state)
{
    core_control::CoreConfigBuilder builder(std::make_shared<core_control::StoreConfigReader>(*catalogue().db), catalogue().setting.prefs,
                                            catalogue().setting.environment, catalogue().setting.wintun);
    measureBuilds(state, builder);
}
BENCHMARK(BM_BuildConfigOfTheMode)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
