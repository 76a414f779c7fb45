#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <memory>

#include <SQLiteCpp/Database.h>

#include <qcoro/qcorotask.h>

#include "library/library_view_model.h"
#include "storage/track_record.h"
#include "support/bench_library.h"

// The library list loads every track at launch and after changes. Goal: 50,000 light rows in
// under 300 ms, holding under 100 MB; the heavy columns of 500 tracks on demand.
namespace {

using quelto::bench::BenchLibrary;
using quelto::library::LibraryEnvironment;
using quelto::library::LibraryViewModel;
using quelto::storage::Track;
using quelto::storage::TrackId;

constexpr int kTracks = 50'000;

BenchLibrary& library()
{
    static const std::unique_ptr<BenchLibrary> lib = quelto::bench::generateBenchLibrary(kTracks);
    return *lib;
}

bool ready(benchmark::State& state)
{
    if (!library().ready()) {
        state.SkipWithError(library().error.toStdString().c_str());
        return false;
    }
    return true;
}

// Heap in use, large blocks (which malloc maps on their own) included.
double heapMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The condition of the live list, as the library model reads it.
QString liveCondition()
{
    return QStringLiteral("analysis_status IN ('completed', 'failed', 'unreachable') AND deleted_at IS NULL");
}

void BM_FetchAllLight(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    quelto::storage::DatabasePool& pool = *library().pool;
    for (auto _ : state) {
        auto tracks = pool.read([](SQLite::Database& db) { return Track::fetchAllLight(db); });
        benchmark::DoNotOptimize(tracks);
    }
    state.SetItemsProcessed(state.iterations() * kTracks);

    // Heap held by one loaded list of light rows.
    const double before = heapMegabytes();
    auto held = pool.read([](SQLite::Database& db) { return Track::fetchAllLight(db); });
    state.counters["held_MB"] = heapMegabytes() - before;
    state.counters["rows"] = held ? static_cast<double>(held->size()) : 0.0;
}
BENCHMARK(BM_FetchAllLight)->Unit(benchmark::kMillisecond);

// The read half of the launch load: the live list in creation order, as the model asks for it.
void BM_FetchLiveListInOrder(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    quelto::storage::DatabasePool& pool = *library().pool;
    const QString live = liveCondition();
    for (auto _ : state) {
        auto tracks = pool.read([&](SQLite::Database& db) {
            return Track::fetchLightOrdered(db, live, QStringLiteral("created_at ASC"));
        });
        if (!tracks || tracks->size() != kTracks) {
            state.SkipWithError("the ordered fetch did not return every track");
        }
        benchmark::DoNotOptimize(tracks);
    }
    state.SetItemsProcessed(state.iterations() * kTracks);
}
BENCHMARK(BM_FetchLiveListInOrder)->Unit(benchmark::kMillisecond);

// The same list read in parts on several readers at once, as the launch reads it; `connections`
// counts the connections that took part in the last read.
void BM_FetchLiveListInParts(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    quelto::storage::DatabasePool& pool = *library().pool;
    const QString live = liveCondition();
    std::atomic<int> lentReaders{0};
    pool.setPartStartHook([&](bool lentReader) { lentReaders += lentReader ? 1 : 0; });
    for (auto _ : state) {
        lentReaders = 0;
        auto tracks = pool.readInParts([&](SQLite::Database& db, quelto::storage::ReadParts& parts) {
            return Track::fetchLightOrdered(db, live, QStringLiteral("created_at ASC"), &parts);
        });
        if (!tracks || tracks->size() != kTracks) {
            state.SkipWithError("the ordered fetch did not return every track");
        }
        benchmark::DoNotOptimize(tracks);
    }
    pool.setPartStartHook({});
    state.SetItemsProcessed(state.iterations() * kTracks);
    state.counters["connections"] = 1 + lentReaders.load();
}
BENCHMARK(BM_FetchLiveListInParts)->Unit(benchmark::kMillisecond);

// The launch's track load as the library model runs it: the live list in creation order and
// Recently Deleted, read on a reader, then published into the model's lists.
void BM_ReloadTracksIntoModel(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    LibraryEnvironment environment;
    environment.pool = library().pool;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<LibraryViewModel>(environment);
        state.ResumeTiming();
        QCoro::waitFor(model->reloadTracks());
        state.PauseTiming();
        if (model->tracks().size() != kTracks) {
            state.SkipWithError("the model did not publish every track");
        }
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTracks);

    const double before = heapMegabytes();
    auto held = std::make_unique<LibraryViewModel>(environment);
    QCoro::waitFor(held->reloadTracks());
    state.counters["held_MB"] = heapMegabytes() - before;
    state.counters["rows"] = held->tracks().size();
}
BENCHMARK(BM_ReloadTracksIntoModel)->Unit(benchmark::kMillisecond);

void BM_FetchHeavyBatchOf500(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    quelto::storage::DatabasePool& pool = *library().pool;
    std::vector<TrackId> ids;
    for (int i = 0; i < 500; ++i) {
        ids.push_back(TrackId{quelto::bench::benchTrackId(i * 37 % kTracks)});
    }
    for (auto _ : state) {
        auto tracks = pool.read([&](SQLite::Database& db) { return Track::fetchCompleteBatch(db, ids); });
        if (!tracks || tracks->size() != ids.size()) {
            state.SkipWithError("the heavy batch did not return every track");
        }
        benchmark::DoNotOptimize(tracks);
    }
}
BENCHMARK(BM_FetchHeavyBatchOf500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return quelto::bench::runBenchmarksWithApplication(argc, argv);
}
