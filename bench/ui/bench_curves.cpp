#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLayout>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "curves/comparison.h"
#include "curves/comparison_sources.h"
#include "curves/views/comparison_sheet.h"
#include "labels/reference_curve_store.h"
#include "labels/spectrum_cache.h"
#include "labels/spectrum_loader.h"
#include "library/library_view_model.h"
#include "platform/preferences.h"
#include "support/bench_label_library.h"
#include "support/bench_widgets.h"

// The frequency comparisons over a library of 50,000 tracks on 2,000 labels (skewed: the
// largest holds about 3,000 tracks), 80 % of the tracks with a stored spectrum. Goals: the
// label sheet's load of the ten largest labels at most 400 ms cold (empty spectrum cache) and
// 100 ms warm, at most 5 ms of it on the GUI thread (the entries shown, laid out and painted);
// the recompute after a curve pick at most 1 ms; a custom curve from 50,000 ids at most 1 s.
namespace {

using quelto::curves::ComparisonEntry;
using quelto::curves::ComparisonModel;
using quelto::curves::ComparisonSheet;

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;

quelto::bench::BenchTrackShape shape() { return quelto::bench::skewedLabelShape(kLabels); }

struct Fixture : quelto::bench::BenchLabelModels {
    std::unique_ptr<quelto::labels::ReferenceCurveStore> store;
    QStringList largestLabels;  // the ten largest, largest first
    QStringList allIds;
    quelto::labels::CustomReferenceCurve customCurve;  // with a variance: the chart has a corridor
};

Fixture& fixture()
{
    // Never destroyed: its objects must not outlive the application at exit.
    static Fixture* made = nullptr;
    if (!made) {
        made = new Fixture;
        quelto::bench::openBenchLabelModels(*made, kTracks, shape());
        if (made->ready()) {
            made->store = std::make_unique<quelto::labels::ReferenceCurveStore>(*made->library->database,
                                                                                 *made->preferences);
        }
        std::vector<std::pair<int, int>> sizes(kLabels);
        for (int k = 0; k < kLabels; ++k) {
            sizes[size_t(k)] = {0, k};
        }
        for (int i = 0; i < kTracks; ++i) {
            ++sizes[size_t(quelto::bench::benchLabelIndex(i, shape()))].first;
            made->allIds << quelto::bench::benchTrackId(i);
        }
        std::stable_sort(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (int k = 0; k < 10; ++k) {
            made->largestLabels << quelto::bench::benchLabelName(sizes[size_t(k)].second);
        }
        made->customCurve.id = QStringLiteral("C1");
        made->customCurve.name = QStringLiteral("Club Masters");
        made->customCurve.spectrumJson = QStringLiteral("[0.2,0.16,0.13,0.11,0.1,0.09,0.08,0.06,0.04,0.03]");
        made->customCurve.varianceJson =
            QStringLiteral("[0.001,0.0008,0.0006,0.0005,0.0004,0.0003,0.0003,0.0002,0.0001,0.0001]");
        made->customCurve.sourceTrackCount = 40;
    }
    return *made;
}

bool ready(benchmark::State& state)
{
    if (!fixture().ready()) {
        state.SkipWithError("no bench library");
        return false;
    }
    return true;
}

// The sheet's load as the application runs it: the labels' analysed tracks from the library's
// index on the GUI thread (gui_ms), then the spectra and the profiles on a worker.
void labelSheetLoad(benchmark::State& state, bool cold)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    quelto::labels::SpectrumCache warmCache;
    // The index, built once per change of the list; the warm cache filled.
    (void)quelto::curves::loadLabelComparisonOfTracks(f.library->pool(), &warmCache, f.largestLabels,
                                                      f.model->analysedTracksOfLabels(f.largestLabels));
    double guiMs = 0;
    double guiMaxMs = 0;
    size_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<quelto::labels::SpectrumCache> coldCache;
        if (cold) coldCache.emplace();
        quelto::labels::SpectrumCache* cache = cold ? &*coldCache : &warmCache;
        state.ResumeTiming();
        QElapsedTimer gui;
        gui.start();
        const std::vector<quelto::labels::FitTrack> tracks = f.model->analysedTracksOfLabels(f.largestLabels);
        guiMs += double(gui.nsecsElapsed()) / 1e6;
        guiMaxMs = std::max(guiMaxMs, double(gui.nsecsElapsed()) / 1e6);
        entries = quelto::curves::loadLabelComparisonOfTracks(f.library->pool(), cache, f.largestLabels, tracks).size();
    }
    state.counters["entries"] = double(entries);
    state.counters["gui_ms"] = guiMs / double(state.iterations());
    state.counters["gui_max_ms"] = guiMaxMs;
}

void BM_LabelSheetLoadCold(benchmark::State& state) { labelSheetLoad(state, true); }
BENCHMARK(BM_LabelSheetLoadCold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LabelSheetLoadWarm(benchmark::State& state) { labelSheetLoad(state, false); }
BENCHMARK(BM_LabelSheetLoadWarm)->Unit(benchmark::kMillisecond)->Iterations(20);

// Without an open library model: the labels' tracks read through the database's label index.
void BM_LabelSheetLoadFromDatabase(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    quelto::labels::SpectrumCache warmCache;
    (void)quelto::curves::loadLabelComparisonBlocking(f.library->pool(), &warmCache, f.largestLabels);
    size_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<quelto::labels::SpectrumCache> coldCache;
        if (state.range(0)) coldCache.emplace();
        quelto::labels::SpectrumCache* cache = state.range(0) ? &*coldCache : &warmCache;
        state.ResumeTiming();
        entries = quelto::curves::loadLabelComparisonBlocking(f.library->pool(), cache, f.largestLabels).size();
    }
    state.counters["entries"] = double(entries);
}
// Warm (a first round fills the cache) and cold.
BENCHMARK(BM_LabelSheetLoadFromDatabase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// The warm load's three steps apart: the read of the labels' tracks, the spectrum lookup (all
// cached) and the profiles.
void BM_LabelSheetLoadSteps(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    quelto::labels::SpectrumCache cache;
    (void)quelto::curves::loadLabelComparisonBlocking(f.library->pool(), &cache, f.largestLabels);
    const auto reader = quelto::labels::poolSpectrumReader(f.library->pool());
    double readMs = 0, spectraMs = 0, profilesMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const auto tracks = f.library->pool()->read([&](SQLite::Database& db) {
            return quelto::curves::fetchAnalysedTracksOfLabels(db, f.largestLabels);
        });
        readMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        QSet<QString> ids;
        for (const auto& track : *tracks) ids.insert(track.id);
        const auto spectra = quelto::labels::loadBandSpectraBlocking(ids, &cache, reader);
        spectraMs += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        benchmark::DoNotOptimize(quelto::curves::labelComparisonEntries(f.largestLabels, *tracks, spectra));
        profilesMs += double(clock.nsecsElapsed()) / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = readMs / n;
    state.counters["spectra_ms"] = spectraMs / n;
    state.counters["profiles_ms"] = profilesMs / n;
}
BENCHMARK(BM_LabelSheetLoadSteps)->Unit(benchmark::kMillisecond)->Iterations(10);

// The GUI thread's share at the end of the load: the loaded entries taken by an open sheet, its
// rows built and laid out; then (argument 1) a paint of the whole sheet too.
void BM_LabelSheetShowEntries(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    quelto::labels::SpectrumCache cache;
    const std::vector<ComparisonEntry> entries =
        quelto::curves::loadLabelComparisonBlocking(f.library->pool(), &cache, f.largestLabels);
    ComparisonSheet sheet(quelto::curves::labelComparisonTexts(), {});
    sheet.resize(720, 560);
    sheet.show();
    QApplication::processEvents();
    for (auto _ : state) {
        sheet.showEntries(entries);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the old rows go
        sheet.layout()->activate();
        if (state.range(0)) {
            sheet.repaint();
        }
    }
    state.counters["entries"] = double(entries.size());
}
BENCHMARK(BM_LabelSheetShowEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

// A curve picked: every figure, line, corridor and the order recomputed from the model's state,
// for the ten labels and for a track sheet of 500 tracks.
void BM_RecomputeOnCurvePick(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    std::vector<ComparisonEntry> entries;
    if (state.range(0) == 10) {
        quelto::labels::SpectrumCache cache;
        entries = quelto::curves::loadLabelComparisonBlocking(f.library->pool(), &cache, f.largestLabels);
    } else {
        std::vector<quelto::storage::Track> tracks;
        for (int i = 0; i < 2 * state.range(0) && int(tracks.size()) < state.range(0); ++i) {
            quelto::storage::Track track = quelto::bench::benchTrack(i, shape());
            if (track.bandSpectrum) {
                tracks.push_back(std::move(track));
            }
        }
        entries = quelto::curves::trackComparisonEntries(tracks);
    }
    ComparisonModel model;
    model.setCustomCurves({f.customCurve});
    model.setEntries(std::move(entries));
    bool custom = false;
    for (auto _ : state) {
        custom = !custom;
        model.setSelectedCurve(custom ? QStringLiteral("custom:C1") : QStringLiteral("pink"));
        benchmark::DoNotOptimize(model.order().data());
    }
    state.counters["entries"] = double(model.entries().size());
}
BENCHMARK(BM_RecomputeOnCurvePick)->Arg(10)->Arg(500)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The same pick through the sheet's picker: the model, the rows rebuilt and the sheet repainted.
void BM_SheetCurvePick(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    quelto::labels::SpectrumCache cache;
    ComparisonSheet sheet(quelto::curves::labelComparisonTexts(), {});
    sheet.resize(720, 560);
    sheet.show();
    sheet.startLoading(QtFuture::makeReadyFuture(std::optional(
        quelto::curves::loadLabelComparisonBlocking(f.library->pool(), &cache, f.largestLabels))));
    quelto::bench::settleUntil([&] { return !sheet.model().entries().empty(); });
    QComboBox* picker = sheet.curvePicker();
    int first = -1;
    int second = -1;
    for (int i = 0; i < picker->count(); ++i) {
        const QString key = picker->itemData(i).toString();
        if (key == QLatin1String("electronic")) first = i;
        if (key == QLatin1String("pink")) second = i;
    }
    if (first < 0 || second < 0) {
        state.SkipWithError("picker rows missing");
        return;
    }
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        picker->setCurrentIndex(flip ? second : first);
        Q_EMIT picker->activated(flip ? second : first);
        QApplication::processEvents();
        sheet.repaint();
    }
}
BENCHMARK(BM_SheetCurvePick)->Unit(benchmark::kMillisecond)->Iterations(50);

// Create Reference Curve over the whole library: the spectra of 50,000 ids read in one pool
// read, then the medians and variances.
void BM_CurveFromAllIds(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    qint64 used = 0;
    for (auto _ : state) {
        const auto computed = f.store->computeCurveFromTracks(f.allIds);
        if (!computed || !*computed) {
            state.SkipWithError("no curve");
            return;
        }
        used = (*computed)->sourceTrackCount;
    }
    state.counters["spectra"] = double(used);
}
BENCHMARK(BM_CurveFromAllIds)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
