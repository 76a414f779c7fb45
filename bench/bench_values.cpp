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

// Every label key and name comparison folds its texts: label rows, track counts and the
// launch's label pass fold each distinct label text of the library. Lower case alone (the
// second benchmark) is what the fold costs beyond.
static const QString kFoldTexts[] = {
    QStringLiteral("label 12"),           // ASCII, folded already
    QStringLiteral("Label 12"),           // ASCII with capitals
    QStringLiteral("NACHTBÜRO Records"),  // Latin beyond ASCII
    QStringLiteral("ΑΛΦΑ ΟΔΟΣ Records"),  // Greek
};

static void BM_FoldCase(benchmark::State& state)
{
    const QString& text = kFoldTexts[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(quelto::foldCase(text));
    }
}
BENCHMARK(BM_FoldCase)->DenseRange(0, 3);

static void BM_LowerCaseOnly(benchmark::State& state)
{
    const QString& text = kFoldTexts[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.toLower());
    }
}
BENCHMARK(BM_LowerCaseOnly)->DenseRange(0, 3);

BENCHMARK_MAIN();
