#pragma once

#include "app/core_control/config/core_config_builder.h"
#include "app/core_control/config/tests/config_test_doubles.h"
#include "app/store/dao/outbound_handler_dao.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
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
inline zuel::RouterConfig modeRouter(const std::vector<qint64>& nodeIds, int rules = kRules)
{
    zuel::RouterConfig router;
    for (int i = 0; i < rules - 1; ++i) {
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

// Fills a store with the catalogue and a custom mode of `rules` rules; the ids of the
// stored nodes, in insertion order.
inline std::vector<qint64> fillCatalogue(store::AppDatabase& db, int rules = kRules)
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

    db.transaction([router = modeRouter(ids, rules), ids](store::Connection& c) {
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

// The support directory with its static geo files and the preferences of a user who
// chose the custom mode.
struct BenchmarkSetting {
    explicit BenchmarkSetting(const QTemporaryDir& dir)
        : environment(dir.filePath("support")),
          prefsFile(std::make_shared<PreferencesFile>(dir.filePath("preferences.json"), QJsonObject{})), prefs(prefsFile)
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
        // Taken, as the build's own consumer takes it: a copy is no part of the build.
        benchmark::DoNotOptimize(future.takeResult().outbound().handlers_size());
    }
}

}  // namespace kaliro::core_control::bench
