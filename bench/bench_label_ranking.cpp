#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <functional>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <memory>

#include <qcoro/qcorotask.h>

#include "labels/spectrum_cache.h"
#include "library/label_queries.h"
#include "library/library_view_model.h"
#include "library/track_list.h"
#include "platform/preferences.h"
#include "support/bench_library.h"

// Ranking every label by fit for one track, as the row submenus and the track inspector ask for
// it: 50,000 tracks on 2,000 labels (skewed: the largest holds about 3,000 tracks), 80 % of the
// tracks with a stored spectrum. Goals: warm (profiles and spectra kept) at most 30 ms end to
// end and 2 ms on the GUI thread; cold (nothing kept) at most 400 ms, never blocking the GUI
// thread for more than 16 ms; the spectrum cache at most 16 MB.
//
// Counters: gui_start_ms is the GUI thread's time before the work leaves it, gui_stall_ms the
// longest the event loop went without turning while the ranking ran (the continuation that
// publishes the result included), cache_mb the spectra kept (80 bytes of values plus about 120
// of entry, key and node each).
namespace {

using quelto::labels::Label;
using quelto::library::LibraryEnvironment;
using quelto::library::LibraryViewModel;

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;

quelto::bench::BenchTrackShape shape()
{
    quelto::bench::BenchTrackShape s;
    s.labelCount = kLabels;
    s.skewedLabels = true;
    s.spectrumPercent = 80;
    s.variedSpectra = true;
    return s;
}

struct Library {
    std::unique_ptr<quelto::bench::BenchLibrary> library;
    QTemporaryDir settingsDir;
    std::unique_ptr<quelto::Preferences> preferences;
    std::unique_ptr<quelto::labels::SpectrumCache> cache;
    std::unique_ptr<LibraryViewModel> model;
    std::vector<Label> labels;
    int largestLabel = 0;
};

Library& library()
{
    static Library lib = [] {
        Library l;
        l.library = quelto::bench::generateBenchLibrary(kTracks, shape());
        l.preferences = std::make_unique<quelto::Preferences>(
            l.settingsDir.filePath(QStringLiteral("settings.json")));
        l.cache = std::make_unique<quelto::labels::SpectrumCache>();
        LibraryEnvironment environment;
        environment.pool = l.library->pool;
        environment.preferences = l.preferences.get();
        environment.spectrumCache = l.cache.get();
        l.model = std::make_unique<LibraryViewModel>(std::move(environment));
        QCoro::waitFor(l.model->reloadTracks());
        // The library's first second after loading, before anyone asks for a ranking: the work
        // it starts in the background and in idle turns ends.
        QThreadPool::globalInstance()->waitForDone();
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
        std::vector<int> sizes(kLabels, 0);
        for (int i = 0; i < kTracks; ++i) {
            ++sizes[size_t(quelto::bench::benchLabelIndex(i, shape()))];
        }
        l.largestLabel = *std::max_element(sizes.begin(), sizes.end());
        for (int k = 0; k < kLabels; ++k) {
            Label label;
            label.id = quelto::labels::LabelId{QStringLiteral("L%1").arg(k)};
            label.name = quelto::bench::benchLabelName(k);
            label.genres = k % 3 ? QStringLiteral("House, Techno") : QStringLiteral("Drum and Bass");
            label.tempoLow = 118 + k % 8;
            label.tempoHigh = 124 + k % 8;
            l.labels.push_back(label);
        }
        return l;
    }();
    return lib;
}

struct Run {
    double startMs = 0;
    double stallMs = 0;
    bool ranked = false;
};

Run rankOnce(Library& lib, const QString& trackId)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 stall = 0;
    QTimer tick;
    tick.setInterval(2);  // a 0 ms timer would burn a core the worker needs
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        stall = std::max(stall, now - last);
        last = now;
    });
    const qint64 before = clock.nsecsElapsed();
    QCoro::Task<std::optional<std::vector<quelto::labels::FitScore>>> task =
        lib.model->rankLabelsByFit(trackId, lib.labels);
    run.startMs = double(clock.nsecsElapsed() - before) / 1e6;
    last = clock.nsecsElapsed();
    tick.start();
    const auto scores = QCoro::waitFor(std::move(task));
    stall = std::max(stall, clock.nsecsElapsed() - last);
    run.stallMs = double(stall) / 1e6;
    run.ranked = scores && int(scores->size()) == kLabels;
    return run;
}

void report(benchmark::State& state, Library& lib, double start, double stall)
{
    state.counters["gui_start_ms"] = start;
    state.counters["gui_stall_ms"] = stall;
    state.counters["cache_entries"] = double(lib.cache->size());
    state.counters["cache_mb"] = double(lib.cache->size()) * 200 / (1024.0 * 1024.0);
    state.counters["largest_label"] = lib.largestLabel;
}

// Ranks for a different track each round; `prepare` runs untimed before each ranking.
void rankRounds(benchmark::State& state, const std::function<void(Library&, int round)>& prepare)
{
    Library& lib = library();
    double start = 0;
    double stall = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        if (prepare) {
            state.PauseTiming();
            prepare(lib, round);
            state.ResumeTiming();
        }
        const Run run = rankOnce(lib, quelto::bench::benchTrackId(round * 131 % kTracks));
        if (!run.ranked) {
            state.SkipWithError("ranking failed");
        }
        start = std::max(start, run.startMs);
        stall = std::max(stall, run.stallMs);
    }
    report(state, lib, start, stall);
}

// A changed track list: the snapshot is taken again.
void touchTrackList(Library& lib, int row)
{
    const quelto::storage::Track track = lib.model->tracks().at(row);
    lib.model->tracks().replace(track);
}

void BM_RankLabelsCold(benchmark::State& state)
{
    rankRounds(state, [](Library& lib, int) {
        lib.cache->clear();  // spectra gone, every kept profile stale
        touchTrackList(lib, 0);
    });
}
BENCHMARK(BM_RankLabelsCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RankLabelsWarm(benchmark::State& state)
{
    (void)rankOnce(library(), quelto::bench::benchTrackId(1));  // keep profiles and spectra
    rankRounds(state, {});
}
BENCHMARK(BM_RankLabelsWarm)->Unit(benchmark::kMillisecond)->Iterations(30);

// Right after one track's analysis changed: its spectrum is forgotten and the list changes, so
// the profiles are built again, from cached spectra.
void BM_RankLabelsAfterOneAnalysis(benchmark::State& state)
{
    (void)rankOnce(library(), quelto::bench::benchTrackId(1));
    rankRounds(state, [](Library& lib, int round) {
        lib.cache->remove(lib.model->tracks().at(round).id.value);
        touchTrackList(lib, round);
    });
}
BENCHMARK(BM_RankLabelsAfterOneAnalysis)->Unit(benchmark::kMillisecond)->Iterations(5);

// Analysis results reaching the list before anyone asked for a ranking, while the snapshot's
// chunks made ahead in idle turns wait: 50 rows of the largest label replaced as one change and
// one track appended, as the library model applies a refresh. The time is the GUI thread's
// inside the two changes (what the label queries let go of included); the list is the model's
// own list, without the database.
void BM_ResultsWhileChunksWait(benchmark::State& state)
{
    quelto::library::TrackList list;
    std::vector<quelto::storage::Track> tracks;
    quelto::bench::BenchTrackShape s = shape();
    s.heavyColumns = false;
    for (int i = 0; i < kTracks; ++i) tracks.push_back(quelto::bench::benchTrack(i, s));
    list.replaceAll(tracks);
    quelto::library::LabelQueries queries(list, nullptr, {});
    const QString largest = quelto::bench::benchLabelName(0);
    std::vector<quelto::storage::Track> batch;
    for (const quelto::storage::Track& track : list.tracks()) {
        if (track.label == largest && track.id.value.back() == u'7') batch.push_back(track);
        if (batch.size() == 50) break;
    }
    quelto::storage::Track added = quelto::bench::benchTrack(kTracks, s);
    added.label = largest;
    const auto idle = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    double bpm = 120;
    for (auto _ : state) {
        state.PauseTiming();
        idle(1500);  // the chunks are made ahead again after the last change
        bpm = bpm == 120 ? 121 : 120;
        for (quelto::storage::Track& track : batch) track.bpm = bpm;
        state.ResumeTiming();
        list.replaceMany(batch);
        list.appendMany({added});
        state.PauseTiming();
        list.remove(added.id.value);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResultsWhileChunksWait)->Unit(benchmark::kMicrosecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv)
{
    return quelto::bench::runBenchmarksWithApplication(argc, argv, [] {
        library().model.reset();
    });
}
