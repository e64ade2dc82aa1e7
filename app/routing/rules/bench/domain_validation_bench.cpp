// isValidDomain over a megabyte: a text of name characters that fails only at its end,
// the shape that sends a backtracking matcher of the name rule into exponential time.
#include "app/routing/rules/domain_validation.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

void BM_IsValidDomainOnAMegabyte(benchmark::State& state)
{
    QString text;
    text.reserve(1 << 20);
    while (text.size() < (1 << 20) - 1)
        text += QStringLiteral("a-");
    text += QLatin1Char('_');
    for (auto _ : state)
        benchmark::DoNotOptimize(kaliro::routing::isValidDomain(text));
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_IsValidDomainOnAMegabyte)->Unit(benchmark::kMillisecond);

}  // namespace
