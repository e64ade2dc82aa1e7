#pragma once

#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/config/tests/config_test_doubles.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <string>
#include <vector>

// The scenario both configuration benchmarks build, once over the in-memory reader
// and once over a real database file: 10,000 nodes, 20 domain sets of 50 domains,
// 20 selectors, and a custom routing mode of 200 rules that name nodes, sets,
// selectors and end in a catch-all.
namespace kaliro::core_control::bench {

inline constexpr int kNodes = 10'000;
inline constexpr int kRules = 200;
inline constexpr int kSets = 20;
inline constexpr int kDomainsPerSet = 50;
inline const QString kModeName = QStringLiteral("Big");

// Node `i` of the catalogue: WebSocket with TLS.
inline std::string nodeText(qint64 i)
{
    return "outbound { tag: \"node " + std::to_string(i) + "\" address: \"n" + std::to_string(i) +
           ".example\" port: 443 transport { websocket { path: \"/ws\" host: \"cdn.example\" } tls { serverName: "
           "\"n.example\" nextProtocol: \"h2\" } } }";
}

inline QString setName(int i) { return QStringLiteral("set %1").arg(i); }
inline QString selectorName(int i) { return QStringLiteral("sel %1").arg(i); }

// Domain `d` of a set.
inline zuel::common::geo::Domain setDomain(int d)
{
    return testing::parse<zuel::common::geo::Domain>("value: \"d" + std::to_string(d) + ".example\"");
}

inline zuel::SelectorConfig selectorConfig() { return testing::parse<zuel::SelectorConfig>("strategy: LEAST_PING"); }

// The custom mode's rules; `nodeIds` are the catalogue's ids in order.
inline zuel::RouterConfig modeRouter(const std::vector<qint64>& nodeIds)
{
    zuel::RouterConfig router;
    for (int i = 0; i < kRules - 1; ++i) {
        zuel::RuleConfig* rule = router.add_rules();
        rule->set_rulename("rule " + std::to_string(i));
        switch (i % 4) {
        case 0:
        case 1:
            rule->add_dstcidrs("10." + std::to_string(i) + ".0.0/16");
            rule->set_outboundtag(std::to_string(nodeIds[std::size_t(i * 47 % kNodes)]));
            break;
        case 2:
            rule->add_domaintags(setName(i % kSets).toStdString());
            rule->set_selectortag(selectorName(i % kSets).toStdString());
            break;
        default:
            rule->add_dstiptags("CN");
            rule->add_domaintags("白名单直连");
            rule->set_outboundtag("direct");
        }
    }
    router.add_rules()->set_matchall(true);
    return router;
}

inline zuel::DnsRules modeDnsRules()
{
    return testing::parse<zuel::DnsRules>(
        R"(rules { dnsServerName: "Fake DNS Server" domainTags: "set 1" } rules { dnsServerName: "Default Direct DNS Server" })");
}

// The support directory with its static geo files and the preferences of a user who
// chose the custom mode.
struct BenchmarkSetting {
    explicit BenchmarkSetting(const QTemporaryDir& dir)
        : environment(dir.filePath("support")),
          prefsFile(std::make_shared<PreferencesFile>(dir.filePath("preferences.json"), QJsonObject{})),
          prefs(prefsFile)
    {
        QDir().mkpath(environment.supportDirectory());
        environment.writeStaticGeo();
        prefs.setRoutingMode(kModeName);
    }

    testing::TestEnvironment environment;
    std::shared_ptr<PreferencesFile> prefsFile;
    PreferenceStore prefs;
    testing::FakeWintun wintun;
};

// Times whole builds; the build finishes on this thread's event loop.
inline void measureBuilds(benchmark::State& state, CoreConfigBuilder& builder)
{
    for (auto _ : state) {
        QFuture<zuel::ElvoConfig> future = builder.buildConfigMessage(QByteArray("cert"));
        while (!future.isFinished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QCoreApplication::sendPostedEvents();
        }
        benchmark::DoNotOptimize(future.result().outbound().handlers_size());
    }
}

}  // namespace kaliro::core_control::bench
