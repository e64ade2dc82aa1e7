// buildConfigMessage over a real database file, store reads included: 10,000 nodes,
// 20 domain sets of 50 domains, 20 selectors, and a custom routing mode of 200 rules
// (nodes, sets, selectors and a catch-all), next to the default rows. Run by hand from
// the release build: bin/config_build_store_bench. Reads run on the store's worker,
// so wall time is what counts.
#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/config/store_config_reader.h"
#include "app/core_control/config/tests/config_test_doubles.h"
#include "app/frame/app_directories.h"
#include "app/store/dao/outbound_handler_dao.h"
#include "app/store/init_database.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;

namespace {

constexpr int kNodes = 10'000;
constexpr int kRules = 200;
constexpr int kSets = 20;

zuel::HandlerConfig nodeConfig(int i)
{
    return parse<zuel::HandlerConfig>("outbound { tag: \"node " + std::to_string(i) + "\" address: \"n" + std::to_string(i) +
                                      ".example\" port: 443 transport { websocket { path: \"/ws\" host: \"cdn.example\" } "
                                      "tls { serverName: \"n.example\" nextProtocol: \"h2\" } } }");
}

// Fills the store; the ids of the stored nodes, in insertion order.
std::vector<qint64> fill(store::AppDatabase& db)
{
    const store::OutboundHandlerDao nodes(db);
    QList<store::OutboundHandler> rows;
    for (int i = 0; i < kNodes; ++i)
        rows << store::OutboundHandler(nodeConfig(i));
    nodes.insertNodesIntoGroup(rows, QStringLiteral("g")).waitForFinished();
    std::vector<qint64> ids;
    for (const store::OutboundHandler& row : nodes.queryNodes().result())
        ids.push_back(row.id);
    std::sort(ids.begin(), ids.end());

    zuel::RouterConfig router;
    for (int i = 0; i < kRules - 1; ++i) {
        zuel::RuleConfig* rule = router.add_rules();
        rule->set_rulename("rule " + std::to_string(i));
        switch (i % 4) {
        case 0:
        case 1:
            rule->add_dstcidrs("10." + std::to_string(i) + ".0.0/16");
            rule->set_outboundtag(std::to_string(ids[std::size_t(i * 47 % kNodes)]));
            break;
        case 2:
            rule->add_domaintags("set " + std::to_string(i % kSets));
            rule->set_selectortag("sel " + std::to_string(i % kSets));
            break;
        default:
            rule->add_dstiptags("CN");
            rule->add_domaintags("白名单直连");
            rule->set_outboundtag("direct");
        }
    }
    router.add_rules()->set_matchall(true);

    db.transaction([router, ids](store::Connection& c) {
        for (int i = 0; i < kSets; ++i) {
            const QString name = QStringLiteral("set %1").arg(i);
            store::AtomicDomainSetsCompanion set;
            set.name = name;
            c.insert(set);
            for (int d = 0; d < 50; ++d) {
                store::GeoDomainsCompanion domain;
                domain.domainSetName = name;
                domain.geoDomain = parse<zuel::common::geo::Domain>("value: \"d" + std::to_string(d) + ".example\"");
                c.insert(domain);
            }
            const QString selectorName = QStringLiteral("sel %1").arg(i);
            store::HandlerSelectorsCompanion selector;
            selector.name = selectorName;
            selector.config = parse<zuel::SelectorConfig>("strategy: LEAST_PING");
            c.insert(selector);
            for (std::size_t n = 0; n < 3; ++n) {
                store::SelectorHandlerRelationsCompanion relation;
                relation.selectorName = selectorName;
                relation.handlerId = ids[n];
                c.insert(relation);
            }
            store::SelectorHandlerGroupRelationsCompanion group;
            group.selectorName = selectorName;
            group.groupName = QStringLiteral("g");
            c.insert(group);
        }
        store::CustomRouteModesCompanion mode;
        mode.name = QStringLiteral("Big");
        mode.routerConfig = router;
        mode.dnsRules = parse<zuel::DnsRules>(R"(rules { dnsServerName: "Fake DNS Server" domainTags: "set 1" }
                                                 rules { dnsServerName: "Default Direct DNS Server" })");
        c.insert(mode);
    }).waitForFinished();
    return ids;
}

void BM_BuildConfigMessageFromStore(benchmark::State& state)
{
    QTemporaryDir dir;
    TestEnvironment environment(dir.filePath("support"));
    QDir().mkpath(environment.supportDirectory());
    environment.writeStaticGeo();
    setAppSupportDirectory(environment.supportDirectory());
    store::OpenHooks hooks = store::applicationOpenHooks();
    hooks.databasePath = [path = environment.databaseFilePath()] { return path; };
    hooks.temporaryDirectory = [path = dir.path()] { return path; };
    store::AppDatabase db(hooks);
    fill(db);

    auto prefsFile = std::make_shared<PreferencesFile>(dir.filePath("preferences.json"), QJsonObject{});
    PreferenceStore prefs(prefsFile);
    prefs.setRoutingMode(QStringLiteral("Big"));
    FakeWintun wintun;
    CoreConfigBuilder builder(std::make_shared<StoreConfigReader>(db), prefs, environment, wintun);

    for (auto _ : state) {
        QFuture<zuel::ElvoConfig> future = builder.buildConfigMessage(QByteArray("cert"));
        while (!future.isFinished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents();
        }
        benchmark::DoNotOptimize(future.result().outbound().handlers_size());
    }
}
BENCHMARK(BM_BuildConfigMessageFromStore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
