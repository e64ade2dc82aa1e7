// buildConfigMessage over a real database file, store reads included: the scenario of
// large_catalogue.h next to the default rows. Run by hand from the release build:
// bin/config_build_store_bench. Reads run on the store's worker, so wall time is what
// counts.
#include "app/core_control/config/bench/large_catalogue.h"
#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/config/store_config_reader.h"
#include "app/base/app_directories.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/init_database.h"

#include <benchmark/benchmark.h>


#include <algorithm>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::bench;

namespace {

// Fills the store; the ids of the stored nodes, in insertion order.
std::vector<qint64> fill(store::AppDatabase& db)
{
    const store::OutboundHandlerDao nodes(db);
    QList<store::OutboundHandler> rows;
    for (int i = 0; i < kNodes; ++i)
        rows << store::OutboundHandler(core_control::testing::parse<zuel::HandlerConfig>(nodeText(i)));
    nodes.insertNodesIntoGroup(rows, QStringLiteral("g")).waitForFinished();
    std::vector<qint64> ids;
    for (const store::OutboundHandler& row : nodes.queryNodes().result())
        ids.push_back(row.id);
    std::sort(ids.begin(), ids.end());

    db.transaction([router = modeRouter(ids), ids](store::Connection& c) {
        for (int i = 0; i < kSets; ++i) {
            store::AtomicDomainSetsCompanion set;
            set.name = setName(i);
            c.insert(set);
            for (int d = 0; d < kDomainsPerSet; ++d) {
                store::GeoDomainsCompanion domain;
                domain.domainSetName = setName(i);
                domain.geoDomain = setDomain(d);
                c.insert(domain);
            }
            store::HandlerSelectorsCompanion selector;
            selector.name = selectorName(i);
            selector.config = selectorConfig();
            c.insert(selector);
            for (std::size_t n = 0; n < 3; ++n) {
                store::SelectorHandlerRelationsCompanion relation;
                relation.selectorName = selectorName(i);
                relation.handlerId = ids[n];
                c.insert(relation);
            }
            store::SelectorHandlerGroupRelationsCompanion group;
            group.selectorName = selectorName(i);
            group.groupName = QStringLiteral("g");
            c.insert(group);
        }
        store::CustomRouteModesCompanion mode;
        mode.name = kModeName;
        mode.routerConfig = router;
        mode.dnsRules = modeDnsRules();
        c.insert(mode);
    }).waitForFinished();
    return ids;
}

void BM_BuildConfigMessageFromStore(benchmark::State& state)
{
    QTemporaryDir dir;
    BenchmarkSetting setting(dir);
    setAppSupportDirectory(setting.environment.supportDirectory());
    store::OpenHooks hooks = store::applicationOpenHooks();
    hooks.databasePath = [path = setting.environment.databaseFilePath()] { return path; };
    hooks.temporaryDirectory = [path = dir.path()] { return path; };
    store::AppDatabase db(hooks);
    fill(db);

    CoreConfigBuilder builder(std::make_shared<StoreConfigReader>(db), setting.prefs, setting.environment, setting.wintun);
    measureBuilds(state, builder);
}
BENCHMARK(BM_BuildConfigMessageFromStore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
