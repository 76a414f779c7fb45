#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <memory>

#include "library/filter_vocabulary.h"
#include "library/library_browser_engine.h"
#include "library/track_list.h"
#include "library/views/library_header.h"
#include "support/bench_library.h"
#include "support/bench_widgets.h"

// The Library list following the user at 50,000 tracks (2,000 labels, 5,000 submissions).
// Goals: each keystroke of typing "deep" and deleting it again, with a genre and a BPM filter
// and the title sort, at most 16 ms (filter + sort + options, the slowest step counts); one
// republished row at most 16 ms; a column sorted for the first time at most 100 ms; the
// index built in at most 200 ms and 40 MB; ten rows republished in one turn with the
// Library header following at most 16 ms. Runs under a QApplication for the header.
namespace {

using quelto::library::BpmBucket;
using quelto::library::LibraryBrowserEngine;
using quelto::library::LibraryFilterState;
using quelto::library::SortDirection;
using quelto::library::TrackComparator;
using quelto::library::TrackList;
using quelto::library::TrackSortKey;
using quelto::storage::Track;

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;
constexpr int kSubmissions = 5'000;

struct Fixture {
    TrackList live;
    TrackList trashed;
    QSet<QString> submitted;
};

Fixture& fixture()
{
    static std::unique_ptr<Fixture> f;
    if (!f) {
        f = std::make_unique<Fixture>();
        quelto::bench::BenchTrackShape shape;
        shape.heavyColumns = false;
        shape.labelCount = kLabels;
        std::vector<Track> tracks;
        tracks.reserve(kTracks);
        for (int i = 0; i < kTracks; ++i) {
            Track t = quelto::bench::benchTrack(i, shape);
            t.isOwnWork = i % 7 == 0;
            tracks.push_back(std::move(t));
        }
        f->live.replaceAll(std::move(tracks));
        f->submitted = quelto::library::liveSubmissionTrackIds(
            quelto::bench::benchSubmissions(kSubmissions, kTracks));
    }
    return *f;
}

std::unique_ptr<LibraryBrowserEngine> makeEngine()
{
    Fixture& f = fixture();
    auto engine = std::make_unique<LibraryBrowserEngine>(f.live, f.trashed);
    engine->setCollationLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    engine->setSubmittedTrackIds(f.submitted);
    return engine;
}

double heapMegabytes()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The index alone: every track's filter values, texts shared through one pool.
void BM_FilterKeys(benchmark::State& state)
{
    const TrackList& live = fixture().live;
    double megabytes = 0;
    for (auto _ : state) {
        const double before = heapMegabytes();
        quelto::library::TrackKeyPool pool;
        std::vector<quelto::library::TrackFilterKeys> keys;
        keys.reserve(static_cast<size_t>(live.size()));
        for (const Track& track : live.tracks()) {
            keys.push_back(quelto::library::TrackFilterKeys::of(track, &pool));
        }
        megabytes = heapMegabytes() - before;
        benchmark::DoNotOptimize(keys.data());
        state.PauseTiming();
        keys.clear();
        state.ResumeTiming();
    }
    state.counters["index_MB"] = megabytes;
}
BENCHMARK(BM_FilterKeys)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first listing of a new engine: the index, the title sort keys and the sorted order.
void BM_IndexBuild(benchmark::State& state)
{
    fixture();
    double megabytes = 0;
    for (auto _ : state) {
        const double before = heapMegabytes();
        auto engine = std::make_unique<LibraryBrowserEngine>(fixture().live, fixture().trashed);
        megabytes = heapMegabytes() - before;
        benchmark::DoNotOptimize(engine->displayedCount());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["index_and_title_keys_MB"] = megabytes;
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->Iterations(5);

// What a load of the whole list makes on the loader's thread ahead of its publication: the
// index, the option lists, the title sort keys and the order. Argument 0: in chunks on the
// machine's cores, as the loader does; 1: in one chunk, on one thread.
//
// The tracks share their repeated texts (artists, labels, genres, ...) as the library's decoder
// gives them.
const std::vector<Track>& sharedTextTracks()
{
    static const std::vector<Track> tracks = [] {
        std::vector<Track> shared = fixture().live.tracks();
        QSet<QString> texts;
        const auto share = [&texts](std::optional<QString>& text) {
            if (text) {
                text = *texts.insert(*text);
            }
        };
        for (Track& t : shared) {
            for (std::optional<QString>* field : {&t.artist, &t.album, &t.label, &t.genre,
                                                  &t.musicalKey, &t.mixType, &t.remixers}) {
                share(*field);
            }
        }
        return shared;
    }();
    return tracks;
}

void BM_PrepareIndex(benchmark::State& state)
{
    const std::vector<Track>& tracks = sharedTextTracks();
    const std::size_t rowsPerChunk = state.range(0) == 0 ? 0 : tracks.size();
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    const quelto::library::TrackSortOrder order{TrackComparator{}};
    for (auto _ : state) {
        auto prepared =
            LibraryBrowserEngine::prepareIndex(tracks, true, order, locale, true, rowsPerChunk);
        benchmark::DoNotOptimize(prepared->order.data());
        state.PauseTiming();
        prepared.reset();
        state.ResumeTiming();
    }
    state.counters["threads"] = state.range(0) == 0 ? QThread::idealThreadCount() : 1;
}
BENCHMARK(BM_PrepareIndex)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// A column sorted for the first time: its text sort keys and the sort of the whole list.
void BM_NewSortColumn(benchmark::State& state)
{
    const TrackSortKey key = static_cast<TrackSortKey>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = makeEngine();
        engine->setSortOrder({});
        engine->setCollationLocale(QLocale(QLocale::English, QLocale::UnitedStates));  // no keys yet
        state.ResumeTiming();
        engine->setSortOrder({TrackComparator{key, SortDirection::Forward}});
        benchmark::DoNotOptimize(engine->displayedCount());
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewSortColumn)
    ->Arg(static_cast<int>(TrackSortKey::Title))
    ->Arg(static_cast<int>(TrackSortKey::Label))
    ->Arg(static_cast<int>(TrackSortKey::Bpm))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Typing "deep" and deleting it again, one step per keystroke, with genre and BPM filters and
// the title sort; the list, its row-limited slice and the options are read after each step.
void BM_TypingWithFilters(benchmark::State& state)
{
    auto engine = makeEngine();
    LibraryFilterState filters;
    filters.selectedGenres = {QStringLiteral("House, Deep House")};
    filters.selectedBpmBucket = BpmBucket{120};
    engine->setFilterState(filters);
    engine->filterOptions();
    const QString steps[] = {QStringLiteral("d"),   QStringLiteral("de"), QStringLiteral("dee"),
                             QStringLiteral("deep"), QStringLiteral("dee"), QStringLiteral("de"),
                             QStringLiteral("d"),   QString()};
    double slowest = 0;
    for (auto _ : state) {
        for (const QString& query : steps) {
            const auto start = std::chrono::steady_clock::now();
            LibraryFilterState typed = engine->filterState();
            typed.searchQuery = typed.debouncedSearchQuery = query;
            engine->setFilterState(typed);
            benchmark::DoNotOptimize(engine->rowLimitedTrackIds().size());
            benchmark::DoNotOptimize(engine->filterOptions().labels.size());
            slowest = std::max(slowest, millisecondsSince(start));
        }
    }
    state.counters["max_step_ms"] = slowest;
    state.counters["shown_at_end"] = engine->displayedCount();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(std::size(steps)));
}
BENCHMARK(BM_TypingWithFilters)->Unit(benchmark::kMillisecond);

// One track republished by the model (a new title, so it moves in the title order) with a
// search and a BPM filter active: re-keyed, moved and the list filtered again.
void BM_RepublishOneRow(benchmark::State& state)
{
    auto engine = makeEngine();
    LibraryFilterState filters;
    filters.debouncedSearchQuery = QStringLiteral("signal 1");
    filters.selectedBpmBucket = BpmBucket{120};
    engine->setFilterState(filters);
    Track row = fixture().live.at(kTracks / 2);
    int n = 0;
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        row.title = QStringLiteral("Midnight Signal %1").arg(n++ % 100'000);
        fixture().live.replace(row);
        QCoreApplication::processEvents();
        slowest = std::max(slowest, millisecondsSince(start));
    }
    state.counters["max_ms"] = slowest;
    state.counters["shown"] = engine->displayedCount();
}
BENCHMARK(BM_RepublishOneRow)->Unit(benchmark::kMillisecond);

// Ten rows republished in one turn (a small batch edit: new labels, one of them never seen
// before, and ratings) under the label sort, with the Library header shown and following the
// engine as the Library tab builds it (it takes the Genre, Artist and Label lists into its
// menus on each options change). Goal: at most 16 ms for the turn, the header included.
void BM_RepublishTenRowsWithHeader(benchmark::State& state)
{
    auto engine = makeEngine();
    engine->setSortOrder({TrackComparator{TrackSortKey::Label, SortDirection::Forward}});
    quelto::library::LibraryHeader header(*engine, {});
    header.resize(1440, 160);
    header.show();
    int follows = 0;
    QObject::connect(engine.get(), &LibraryBrowserEngine::filterOptionsChanged, [&follows] { ++follows; });
    QCoreApplication::processEvents();
    follows = 0;
    TrackList& live = fixture().live;
    std::vector<Track> rows;
    for (int k = 0; k < 10; ++k) {
        rows.push_back(live.at(k * 4'999 + 17));
    }
    int n = 0;
    double slowest = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < rows.size(); ++k) {
            rows[k].label = live.at((n * 7'919 + static_cast<int>(k) * 131) % kTracks).label;
            rows[k].starRating = n % 6;
        }
        rows.front().label = QStringLiteral("Fresh Label %1").arg(n);
        ++n;
        const auto start = std::chrono::steady_clock::now();
        live.replaceMany(rows);
        QCoreApplication::processEvents();
        slowest = std::max(slowest, millisecondsSince(start));
    }
    state.counters["max_ms"] = slowest;
    state.counters["option_follows"] = follows;
    state.counters["shown"] = engine->displayedCount();
}
BENCHMARK(BM_RepublishTenRowsWithHeader)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return quelto::bench::runWidgetBenchmarks(argc, argv);
}
