#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "mytracks/my_tracks_pipeline.h"
#include "support/bench_library.h"

// The My Tracks list over 50,000 own tracks. Goals: a keystroke (search and three facets, the
// sorted order already made) at most 10 ms; a change of the sort at most 80 ms; the menus'
// option lists at most 30 ms; 5,000 one-track changes followed by one recompute at most 20 ms.
namespace {

using quelto::library::BpmBucket;
using quelto::library::SortDirection;
using quelto::library::TrackComparator;
using quelto::library::TrackSortKey;
using quelto::mytracks::MyTracksPipeline;
using quelto::mytracks::MyTracksState;
using quelto::storage::Track;

constexpr int kTracks = 50'000;
constexpr int kChanges = 5'000;

const char* const kGenres[] = {"Deep House", "Techno", "Melodic Techno", "House", "Ambient"};
const char* const kKeys[] = {"Am", "C", "F#m", "A", "Gm", "D", "Em", "Bb"};

std::vector<Track>& tracks()
{
    static std::unique_ptr<std::vector<Track>> list;
    if (!list) {
        list = std::make_unique<std::vector<Track>>();
        quelto::bench::BenchTrackShape shape;
        shape.heavyColumns = false;
        shape.labelCount = 400;
        list->reserve(kTracks);
        for (int i = 0; i < kTracks; ++i) {
            Track t = quelto::bench::benchTrack(i, shape);
            t.isOwnWork = true;
            t.genre = QString::fromLatin1(kGenres[i % 5]);
            t.musicalKey = QString::fromLatin1(kKeys[(i / 5) % 8]);
            t.starRating = i % 6;
            list->push_back(std::move(t));
        }
    }
    return *list;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

MyTracksState filtered()
{
    MyTracksState state;
    state.facets.genre = QStringLiteral("Deep House");
    state.facets.bpmBucket = BpmBucket{120};
    state.facets.minRating = 2;
    return state;
}

// Typing "signal 1" and deleting it again, one step per keystroke, with three facets set and the
// title order already made.
void BM_Keystroke(benchmark::State& state)
{
    MyTracksPipeline pipeline(tracks());
    MyTracksState s = filtered();
    benchmark::DoNotOptimize(pipeline.displayedIds(s, {}).size());
    const QString typed = QStringLiteral("signal 1");
    double slowest = 0;
    qsizetype shown = 0;
    for (auto _ : state) {
        for (int step = 1; step <= 2 * typed.size(); ++step) {
            const int length = step <= typed.size() ? step : 2 * typed.size() - step;
            s.debouncedSearchQuery = typed.left(length);
            const auto start = std::chrono::steady_clock::now();
            shown = pipeline.displayedIds(s, {}).size();
            slowest = std::max(slowest, millisecondsSince(start));
        }
    }
    state.counters["max_step_ms"] = slowest;
    state.counters["shown_at_end"] = static_cast<double>(shown);
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond);

// A header click: the list in a new order (its keys made afresh), no filter set.
void BM_SortChange(benchmark::State& state)
{
    MyTracksPipeline pipeline(tracks());
    MyTracksState s;
    benchmark::DoNotOptimize(pipeline.displayedIds(s, {}).size());
    const quelto::library::TrackSortOrder orders[] = {
        {TrackComparator{TrackSortKey::Artist, SortDirection::Forward},
         TrackComparator{TrackSortKey::Title, SortDirection::Forward}},
        {TrackComparator{TrackSortKey::Bpm, SortDirection::Reverse},
         TrackComparator{TrackSortKey::Title, SortDirection::Forward}},
        {TrackComparator{TrackSortKey::Title, SortDirection::Forward}},
    };
    double slowest = 0;
    int n = 0;
    for (auto _ : state) {
        s.sortOrder = orders[n++ % 3];
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pipeline.displayedIds(s, {}).size());
        slowest = std::max(slowest, millisecondsSince(start));
    }
    state.counters["max_ms"] = slowest;
}
BENCHMARK(BM_SortChange)->Unit(benchmark::kMillisecond)->Iterations(9);

// The option lists of the facet menus, made afresh after a track changed.
void BM_OptionLists(benchmark::State& state)
{
    MyTracksPipeline pipeline(tracks());
    benchmark::DoNotOptimize(pipeline.options().artists.size());
    double slowest = 0;
    for (auto _ : state) {
        pipeline.trackReplaced(0);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pipeline.options().artists.size());
        slowest = std::max(slowest, millisecondsSince(start));
    }
    state.counters["max_ms"] = slowest;
}
BENCHMARK(BM_OptionLists)->Unit(benchmark::kMillisecond)->Iterations(10);

// A burst of 5,000 one-track changes (a new rating and title each, so rows move in the title
// order) followed by one recompute of the filtered list.
void BM_BurstThenOneRecompute(benchmark::State& state)
{
    std::vector<Track>& list = tracks();
    MyTracksPipeline pipeline(list);
    MyTracksState s = filtered();
    benchmark::DoNotOptimize(pipeline.displayedIds(s, {}).size());
    int round = 0;
    double slowest = 0;
    double slowestRecompute = 0;
    for (auto _ : state) {
        ++round;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kChanges; ++i) {
            const int row = static_cast<int>((static_cast<qint64>(i) * 9973 + round) % kTracks);
            Track& track = list[static_cast<size_t>(row)];
            track.starRating = (track.starRating + 1) % 6;
            track.title = QStringLiteral("Changed %1 %2").arg(round).arg(i);
            pipeline.trackReplaced(row);
        }
        const auto recompute = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pipeline.displayedIds(s, {}).size());
        slowestRecompute = std::max(slowestRecompute, millisecondsSince(recompute));
        slowest = std::max(slowest, millisecondsSince(start));
    }
    state.counters["max_ms"] = slowest;
    state.counters["max_recompute_ms"] = slowestRecompute;
}
BENCHMARK(BM_BurstThenOneRecompute)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
