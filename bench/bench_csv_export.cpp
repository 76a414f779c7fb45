#include <benchmark/benchmark.h>

#include <optional>

#include <SQLiteCpp/Database.h>

#include "labels/label_record.h"
#include "stats/csv_rows.h"
#include "support/bench_library.h"
#include "support/bench_process.h"

// The CSV exports' reads as they run on a reader connection: every live track of a 50,000-track
// library read, formatted, guarded, quoted and encoded (goal: 1.5 s, at most 250 MB more peak
// memory), and 2,000 labels with their figures from those tracks (goal: 300 ms).
namespace {

using quelto::bench::BenchLibrary;

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;

BenchLibrary* library()
{
    static std::unique_ptr<BenchLibrary> shared = [] {
        quelto::bench::BenchTrackShape shape;
        shape.labelCount = kLabels;
        shape.skewedLabels = true;
        auto made = quelto::bench::generateBenchLibrary(kTracks, shape);
        if (made && made->ready()) {
            quelto::bench::insertBenchLabels(*made, kLabels);
        }
        return made;
    }();
    return shared.get();
}

// One export's read on a reader: rows fetched, formatted and encoded; null on a failure.
template <class Fetch>
std::optional<QByteArray> readEncoded(BenchLibrary& lib, Fetch fetch)
{
    auto encoded = lib.pool->read([&fetch](SQLite::Database& db) -> quelto::Result<QByteArray> {
        auto document = fetch(db);
        if (!document) {
            return quelto::fail(document.error());
        }
        return document->utf8();
    });
    return encoded ? std::optional<QByteArray>(std::move(*encoded)) : std::nullopt;
}

void tracksExport(benchmark::State& state)
{
    BenchLibrary* lib = library();
    if (!lib || !lib->ready()) {
        state.SkipWithError("no library");
        return;
    }
    quelto::bench::resetPeakResident();
    const auto before = quelto::bench::peakResidentKiB();
    qint64 bytes = 0;
    for (auto _ : state) {
        auto encoded = readEncoded(*lib, [](SQLite::Database& db) {
            return quelto::stats::csvFetchTrackRows(db, std::nullopt);
        });
        if (!encoded) {
            state.SkipWithError("read failed");
            return;
        }
        bytes = encoded->size();
        benchmark::DoNotOptimize(encoded);
    }
    const auto after = quelto::bench::peakResidentKiB();
    state.counters["file_MB"] = double(bytes) / 1e6;
    if (before && after) {
        state.counters["peak_extra_MB"] = double(*after - *before) / 1024.0;
    }
}
BENCHMARK(tracksExport)->Unit(benchmark::kMillisecond)->Iterations(3);

void labelsExport(benchmark::State& state)
{
    BenchLibrary* lib = library();
    if (!lib || !lib->ready()) {
        state.SkipWithError("no library");
        return;
    }
    for (auto _ : state) {
        auto encoded = readEncoded(*lib, [](SQLite::Database& db) {
            return quelto::stats::csvFetchLabelRows(db, std::nullopt);
        });
        if (!encoded) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(encoded);
    }
}
BENCHMARK(labelsExport)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
