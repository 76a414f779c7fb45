/*
 * Times two bulk edits through the view model: batch metadata on 20,000 tracks and star ratings on
 * 5,000. Both work on one library that is generated and loaded on first use, and their changes
 * stay in it from round to round. Each edit is a coroutine waited for inside the timed loop.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include <qcoro/qcorotask.h>

#include "library/library_view_model.h"
#include "support/bench_library.h"

// Edits of many tracks with 50,000 loaded, the republish of the changed rows included. Goal:
// a batch edit of 20,000 tracks and a rating change of 5,000 tracks each under 2 s.
namespace {

using quelto::library::BatchFieldDecision;
using quelto::library::LibraryEnvironment;
using quelto::library::LibraryViewModel;

constexpr int kTracks = 50'000;

// The model is declared last so that it is destroyed before the library whose pool it was given.
struct Library {
    std::unique_ptr<quelto::bench::BenchLibrary> library;
    std::unique_ptr<LibraryViewModel> model;
};

Library& library()
{
    static Library lib = [] {
        Library l;
        l.library = quelto::bench::generateBenchLibrary(kTracks, {.heavyColumns = false});
        LibraryEnvironment environment;
        environment.pool = l.library->pool;
        l.model = std::make_unique<LibraryViewModel>(std::move(environment));
        QCoro::waitFor(l.model->reloadTracks());
        return l;
    }();
    return lib;
}

// The ids stay distinct while count * step is at most kTracks: 20,000 by 2 ends at track 39,998,
// and 5,000 by 7 at 34,993. Beyond that the modulo wraps and ids can repeat.
QStringList everyNth(int count, int step)
{
    QStringList ids;
    for (int i = 0; i < count; ++i) {
        ids << quelto::bench::benchTrackId(i * step % kTracks);
    }
    return ids;
}

void BM_BatchEdit20000(benchmark::State& state)
{
    LibraryViewModel& model = *library().model;
    const QStringList ids = everyNth(20'000, 2);
    int round = 0;
    for (auto _ : state) {
        // Round 1 writes "Label R1" and 2001, round 2 "Label R2" and 2002, so each round changes
        // the values the last one stored.
        ++round;
        const qint64 stored = QCoro::waitFor(model.applyBatchMetadata(
            ids, BatchFieldDecision<QString>::set(QStringLiteral("Label R%1").arg(round)),
            BatchFieldDecision<QString>::keep(), BatchFieldDecision<qint64>::set(2000 + round),
            BatchFieldDecision<QString>::keep(), {QStringLiteral("batch %1").arg(round)}, {}));
        if (stored != ids.size()) {
            state.SkipWithError("batch edit failed");
        }
    }
}
BENCHMARK(BM_BatchEdit20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Rating5000(benchmark::State& state)
{
    LibraryViewModel& model = *library().model;
    const QStringList ids = everyNth(5'000, 7);
    int round = 0;
    for (auto _ : state) {
        // Gives 2, 3, 4, 5, 1 over five rounds, so the rating differs from the round before.
        QCoro::waitFor(model.setStarRatings(ids, ++round % 5 + 1));
    }
}
BENCHMARK(BM_Rating5000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    return quelto::bench::runBenchmarksWithApplication(argc, argv, [] { library().model.reset(); });
}
