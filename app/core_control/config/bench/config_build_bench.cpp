// buildConfigMessage over a large catalogue in the in-memory reader, so store reads are
// not included (the scenario of large_catalogue.h).
#include "app/core_control/config/bench/large_catalogue.h"
#include "app/core_control/config/tests/config_test_doubles.h"

#include <benchmark/benchmark.h>


#include <numeric>

using namespace kaliro;
using namespace kaliro::core_control;
using namespace kaliro::core_control::bench;
using namespace kaliro::core_control::testing;

namespace {

void BM_BuildConfigMessage(benchmark::State& state)
{
    QTemporaryDir dir;
    BenchmarkSetting setting(dir);
    auto reader = std::make_shared<InMemoryStoreReader>(setting.environment.simplifiedGeositeFilePath(),
                                                        setting.environment.simplifiedGeoipFilePath());
    std::vector<qint64> ids(kNodes);
    // Ids run from 1 to 10,000, so index n holds id n + 1: rule 1 of the mode takes index 47 and
    // names node 48.
    std::iota(ids.begin(), ids.end(), 1);
    for (qint64 id : ids)
        reader->addNode(id, nodeText(id));
    for (int i = 0; i < kSets; ++i) {
        AtomicDomainSetRow set{setName(i), std::nullopt, false, {}, {}};
        for (int d = 0; d < kDomainsPerSet; ++d)
            *set.domains.Add() = setDomain(d);
        reader->sets.atomicDomainSets.push_back(set);
        // The mode's rules name just selectors 2, 6, 10, 14 and 18, since they take i % 20 where i
        // % 4 is 2; the other rows only add to the catalogue.
        reader->selectors[selectorName(i)] = SelectorRow{selectorName(i), selectorConfig(), {1, 2, 3}, {"g"}, {}};
    }
    // The key has to be the name BenchmarkSetting chose in the preferences, or the build fails for
    // want of the mode's row.
    reader->customModes[kModeName] = CustomRouteModeRow{kModeName, modeRouter(ids), modeDnsRules()};

    CoreConfigBuilder builder(reader, setting.prefs, setting.environment, setting.wintun);
    // The set-up above runs outside the timed loop.
    measureBuilds(state, builder);
}
BENCHMARK(BM_BuildConfigMessage)->Unit(benchmark::kMillisecond);

}  // namespace
