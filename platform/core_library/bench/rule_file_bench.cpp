// The rule file reader over files of 100,000 and 1,000,000 lines: the four domain
// kinds, networks of both families and the three app kinds in turn, as a large
// imported list mixes them.
#include "platform/core_library/clash_rule_file.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string ruleFile(int lines)
{
    static const char* const kinds[] = {"keyword", "regex", "root", "full", "cidr", "cidr", "app-keyword", "app-prefix", "app-exact"};
    std::string content;
    for (int i = 0; i < lines; ++i) {
        const int kind = i % 9;
        content += kinds[kind];
        content += ' ';
        if (kind == 4)
            content += "10." + std::to_string(i >> 16 & 255) + '.' + std::to_string(i >> 8 & 255) + '.' + std::to_string(i & 255) + "/32";
        else if (kind == 5)
            content += "2001:db8::" + std::to_string(i % 10000) + ":" + std::to_string(i / 10000) + "/128";
        else
            content += "entry" + std::to_string(i) + ".example.com";
        content += '\n';
    }
    return content;
}

void BM_ParseRuleFile(benchmark::State& state)
{
    const std::string content = ruleFile(int(state.range(0)));
    for (auto _ : state) {
        const zuel::api::ParseClashRuleFileResponse response = kaliro::devcore::parseRuleFile(content);
        if (response.domains_size() + response.cidrs_size() + response.appids_size() != state.range(0))
            state.SkipWithError("entries missing");
        benchmark::DoNotOptimize(response.domains_size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseRuleFile)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
