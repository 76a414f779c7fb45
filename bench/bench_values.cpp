#include <benchmark/benchmark.h>

#include "platform/values.h"

// Number parsing runs for every numeric tag and CSV cell; keep it cheap.
static void BM_ParseDouble(benchmark::State& state)
{
    const QString text = QStringLiteral("-13.275");
    for (auto _ : state) {
        benchmark::DoNotOptimize(quelto::parseDouble(text));
    }
}
BENCHMARK(BM_ParseDouble);

BENCHMARK_MAIN();
