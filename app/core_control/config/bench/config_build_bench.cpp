// buildConfigMessage over a large catalogue: 10,000 nodes in the store and a custom
// routing mode of 200 rules (nodes, sets, selectors and a catch-all).
#include "app/core_control/config/tests/config_test_doubles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::testing;

namespace {

constexpr int kNodes = 10'000;
constexpr int kRules = 200;

std::string nodeText(int id)
{
    return "outbound { tag: \"node " + std::to_string(id) + "\" address: \"n" + std::to_string(id) +
           ".example\" port: 443 transport { websocket { path: \"/ws\" host: \"cdn.example\" } tls { serverName: "
           "\"n.example\" nextProtocol: \"h2\" } } }";
}

void BM_BuildConfigMessage(benchmark::State& state)
{
    QTemporaryDir dir;
    TestEnvironment environment(dir.filePath("support"));
    QDir().mkpath(environment.supportDirectory());
    environment.writeStaticGeo();
    auto reader = std::make_shared<InMemoryStoreReader>(environment.simplifiedGeositeFilePath(),
                                                        environment.simplifiedGeoipFilePath());
    for (int id = 1; id <= kNodes; ++id)
        reader->addNode(id, nodeText(id));
    for (int i = 0; i < 20; ++i) {
        const QString name = QStringLiteral("set %1").arg(i);
        AtomicDomainSetRow set{name, std::nullopt, false, {}, {}};
        for (int d = 0; d < 50; ++d)
            set.domains.push_back(parse<zuel::common::geo::Domain>("value: \"d" + std::to_string(d) + ".example\""));
        reader->sets.atomicDomainSets.push_back(set);
        reader->selectors[QStringLiteral("sel %1").arg(i)] =
            SelectorRow{QStringLiteral("sel %1").arg(i), parse<zuel::SelectorConfig>("strategy: LEAST_PING"), {1, 2, 3}, {"g"}, {}};
    }
    zuel::RouterConfig router;
    for (int i = 0; i < kRules - 1; ++i) {
        zuel::RuleConfig* rule = router.add_rules();
        rule->set_rulename("rule " + std::to_string(i));
        switch (i % 4) {
        case 0:
        case 1:
            rule->add_dstcidrs("10." + std::to_string(i) + ".0.0/16");
            rule->set_outboundtag(std::to_string(1 + i * 47 % kNodes));
            break;
        case 2:
            rule->add_domaintags("set " + std::to_string(i % 20));
            rule->set_selectortag("sel " + std::to_string(i % 20));
            break;
        default:
            rule->add_dstiptags("CN");
            rule->add_domaintags("白名单直连");
            rule->set_outboundtag("direct");
        }
    }
    router.add_rules()->set_matchall(true);
    reader->customModes["Big"] = CustomRouteModeRow{"Big", router, parse<zuel::DnsRules>(
        R"(rules { dnsServerName: "Fake DNS Server" domainTags: "set 1" } rules { dnsServerName: "Default Direct DNS Server" })")};

    auto prefsFile = std::make_shared<PreferencesFile>(dir.filePath("preferences.json"), QJsonObject{});
    PreferenceStore prefs(prefsFile);
    prefs.setRoutingMode(QStringLiteral("Big"));
    FakeWintun wintun;
    CoreConfigBuilder builder(reader, prefs, environment, wintun);

    for (auto _ : state) {
        QFuture<zuel::ElvoConfig> future = builder.buildConfigMessage(QByteArray("cert"));
        while (!future.isFinished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents();
        }
        benchmark::DoNotOptimize(future.result().outbound().handlers_size());
    }
}
BENCHMARK(BM_BuildConfigMessage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
