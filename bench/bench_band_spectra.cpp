#include <benchmark/benchmark.h>

#include <QSet>

#include "labels/spectrum_cache.h"
#include "labels/spectrum_loader.h"
#include "support/bench_library.h"

// Loading the band spectra of every track of a 50,000-track library at once, as a label
// comparison over the whole library asks for them: cold (an empty cache: 100 batched reads of
// 500 ids) at most 500 ms, warm (all cached: no read) at most 20 ms.
namespace {

constexpr int kTracks = 50'000;

struct Library {
    std::unique_ptr<quelto::bench::BenchLibrary> library;
    QSet<QString> ids;
};

Library& library()
{
    static Library lib = [] {
        Library l;
        quelto::bench::BenchTrackShape shape;
        shape.spectrumPercent = 100;
        shape.variedSpectra = true;
        l.library = quelto::bench::generateBenchLibrary(kTracks, shape);
        l.ids.reserve(kTracks);
        for (int i = 0; i < kTracks; ++i) {
            l.ids.insert(quelto::bench::benchTrackId(i));
        }
        return l;
    }();
    return lib;
}

void BM_BandSpectraCold(benchmark::State& state)
{
    Library& lib = library();
    if (!lib.library->ready()) {
        state.SkipWithError("no bench library");
        return;
    }
    const auto read = quelto::labels::poolSpectrumReader(lib.library->pool);
    qsizetype loaded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        quelto::labels::SpectrumCache cache;
        cache.reserveFor(kTracks);
        state.ResumeTiming();
        loaded = quelto::labels::loadBandSpectraBlocking(lib.ids, &cache, read).size();
    }
    state.counters["spectra"] = double(loaded);
}
BENCHMARK(BM_BandSpectraCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BandSpectraWarm(benchmark::State& state)
{
    Library& lib = library();
    if (!lib.library->ready()) {
        state.SkipWithError("no bench library");
        return;
    }
    const auto read = quelto::labels::poolSpectrumReader(lib.library->pool);
    quelto::labels::SpectrumCache cache;
    cache.reserveFor(kTracks);
    (void)quelto::labels::loadBandSpectraBlocking(lib.ids, &cache, read);
    qsizetype loaded = 0;
    for (auto _ : state) {
        loaded = quelto::labels::loadBandSpectraBlocking(lib.ids, &cache, read).size();
    }
    state.counters["spectra"] = double(loaded);
}
BENCHMARK(BM_BandSpectraWarm)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runBenchmarksWithApplication(argc, argv); }
