#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>

#include <qcoro/qcorotask.h>

#include "labels/label_keys.h"
#include "labels/label_editing.h"
#include "labels/labels_view_model.h"
#include "labels/spectrum_cache.h"
#include "labels/spectrum_loader.h"
#include "labels/views/label_inspector.h"
#include "labels/views/new_label_sheet.h"
#include "library/library_view_model.h"
#include "library/track_list.h"
#include "platform/preferences.h"
#include "support/bench_label_library.h"
#include "support/bench_widgets.h"

// The label inspector over 50,000 tracks on 2,000 labels (skewed: the largest holds about
// 3,000 tracks by some 800 artists) with 5,000 live submissions, 80 % of the tracks with a
// stored spectrum, offscreen. Goals: opening on the largest label at most 50 ms to the first
// paint; its spectra, cold, at most 150 ms off the GUI thread; switching labels at most 30 ms
// to the paint; the New Label sheet at most 30 ms to its first paint.
namespace {

using quelto::labels::LabelId;
using quelto::labels::LabelInspectorView;
using quelto::labels::LabelsViewModel;
using quelto::library::LibraryViewModel;

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;
constexpr int kSubmissions = 5'000;
constexpr int kArtists = 811;

quelto::bench::BenchTrackShape shape() { return quelto::bench::skewedLabelShape(kLabels); }

struct Fixture : quelto::bench::BenchLabelModels {
    QSet<QString> submitted;
    int largestLabel = 0;
    int secondLabel = 0;
    int largestSize = 0;
};

Fixture& fixture()
{
    // Never destroyed: its objects must not outlive the application at exit.
    static Fixture* made = nullptr;
    if (made) {
        return *made;
    }
    made = new Fixture;
    Fixture& f = *made;
    quelto::bench::openBenchLabelModels(f, kTracks, shape(), [](quelto::storage::Track& track) {
        // More artists than the generated library's 300, so the largest label has about 800.
        track.artist = QStringLiteral("Artist %1").arg(track.id.value.mid(1).toInt() % kArtists);
    });
    if (!f.ready()) {
        return f;
    }
    for (const auto& submission : quelto::bench::benchSubmissions(kSubmissions, kTracks)) {
        f.submitted.insert(submission.labelId.value);
    }
    std::vector<int> sizes(kLabels, 0);
    for (int i = 0; i < kTracks; ++i) {
        ++sizes[size_t(quelto::bench::benchLabelIndex(i, shape()))];
    }
    f.largestLabel = int(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    f.largestSize = sizes[size_t(f.largestLabel)];
    sizes[size_t(f.largestLabel)] = -1;
    f.secondLabel = int(std::max_element(sizes.begin(), sizes.end()) - sizes.begin());
    return f;
}

LabelId labelId(int index) { return LabelId{QStringLiteral("L%1").arg(index)}; }

// The links the Labels tab gives the inspector, on the bench library.
LabelInspectorView::Links inspectorLinks(Fixture& f)
{
    LabelInspectorView::Links links;
    links.store = f.labels.get();
    LibraryViewModel* model = f.model.get();
    links.tracks = [model]() -> const std::vector<quelto::storage::Track>& { return model->tracks().tracks(); };
    links.artistsForLabel = [model](const QString& name) { return model->artistsForLabel(name); };
    links.trackCountForLabel = [model](const QString& name) { return model->trackCountForLabel(name); };
    const QSet<QString>* submitted = &f.submitted;
    links.hasLiveSubmission = [submitted](const LabelId& id) { return submitted->contains(id.value); };
    auto pool = f.library->pool();
    quelto::labels::SpectrumCache* cache = f.cache.get();
    links.loadSpectra = [pool, cache](QSet<QString> ids) {
        return quelto::labels::loadBandSpectra(std::move(ids), cache, quelto::labels::poolSpectrumReader(pool));
    };
    links.fetchCustomCurves = [] {
        return QtFuture::makeReadyFuture(
            quelto::Result<QList<quelto::labels::CustomReferenceCurve>>(QList<quelto::labels::CustomReferenceCurve>{}));
    };
    links.storedCurveKey = [] { return QStringLiteral("electronic"); };
    return links;
}

bool ready(benchmark::State& state)
{
    if (!fixture().ready()) {
        state.SkipWithError("no bench library");
        return false;
    }
    return true;
}

// Until the first paint: the inspector built, the largest label shown, laid out and painted.
void BM_OpenOnLargestLabel(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    qint64 artists = 0;
    for (auto _ : state) {
        auto inspector = std::make_unique<LabelInspectorView>(inspectorLinks(f));
        inspector->resize(360, 900);
        inspector->setLabelId(labelId(f.largestLabel));
        inspector->show();
        QApplication::processEvents();
        inspector->repaint();
        state.PauseTiming();
        artists = inspector->artistFlow()->names().size();
        quelto::bench::settleUntil([&] { return !inspector->spectra().isEmpty(); });
        inspector.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["artists"] = double(artists);
    state.counters["tracks"] = double(f.largestSize);
}
BENCHMARK(BM_OpenOnLargestLabel)->Unit(benchmark::kMillisecond)->Iterations(10);

// The largest label's spectra from an empty cache, as the inspector asks for them: the read
// and decoding run on the pool; the GUI thread only waits for the result.
void BM_LargestLabelSpectraCold(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    QSet<QString> ids;
    const QString key = quelto::labels::labelKeyTrimmed(quelto::bench::benchLabelName(f.largestLabel));
    for (const quelto::storage::Track& track : f.model->tracks().tracks()) {
        if (track.label && quelto::labels::labelKeyTrimmed(*track.label) == key) {
            ids.insert(track.id.value);
        }
    }
    qsizetype loaded = 0;
    double guiMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.cache->clear();
        state.ResumeTiming();
        QElapsedTimer gui;
        gui.start();
        auto future = quelto::labels::loadBandSpectra(ids, f.cache.get(), quelto::labels::poolSpectrumReader(f.library->pool()));
        guiMs = std::max(guiMs, double(gui.nsecsElapsed()) / 1e6);
        future.waitForFinished();
        loaded = future.result().size();
    }
    state.counters["ids"] = double(ids.size());
    state.counters["spectra"] = double(loaded);
    state.counters["gui_start_ms"] = guiMs;
}
BENCHMARK(BM_LargestLabelSpectraCold)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The same through the inspector: from the switch to the profile drawn with the new spectra.
void BM_InspectorSpectraCold(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    LabelInspectorView inspector(inspectorLinks(f));
    inspector.resize(360, 900);
    inspector.show();
    int landed = 0;
    QObject::connect(&inspector, &LabelInspectorView::spectraLoaded, [&] { ++landed; });
    for (auto _ : state) {
        state.PauseTiming();
        inspector.setLabelId(labelId(f.secondLabel));
        quelto::bench::settleUntil([&] { return inspector.spectraKey().startsWith(labelId(f.secondLabel).value + u'|'); });
        QApplication::processEvents();
        f.cache->clear();
        const int before = landed;
        state.ResumeTiming();
        inspector.setLabelId(labelId(f.largestLabel));
        quelto::bench::settleUntil([&] { return landed > before && inspector.spectra().size() > 1000; });
        inspector.repaint();
    }
    state.counters["spectra"] = double(inspector.spectra().size());
}
BENCHMARK(BM_InspectorSpectraCold)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Switching between the two largest labels with an open inspector, to the paint.
void BM_SwitchLabels(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    LabelInspectorView inspector(inspectorLinks(f));
    inspector.resize(360, 900);
    inspector.setLabelId(labelId(f.largestLabel));
    inspector.show();
    quelto::bench::settleUntil([&] { return !inspector.spectra().isEmpty(); });
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        inspector.setLabelId(labelId(flip ? f.secondLabel : f.largestLabel));
        QApplication::processEvents();
        inspector.repaint();
    }
}
BENCHMARK(BM_SwitchLabels)->Unit(benchmark::kMillisecond)->Iterations(100);

// What a switch works out again, step by step, for the largest label.
void BM_SwitchSteps(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    const std::vector<quelto::storage::Track>& all = f.model->tracks().tracks();
    const QString name = quelto::bench::benchLabelName(f.largestLabel);
    double t[6] = {0, 0, 0, 0, 0, 0};
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(quelto::labels::labelGenreSuggestions(all, f.labels->labels()));
        t[0] += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        benchmark::DoNotOptimize(quelto::labels::lockedGenresOfLabel(all, name));
        t[1] += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        benchmark::DoNotOptimize(quelto::labels::labelBandMeans(all, name));
        t[2] += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        std::vector<quelto::labels::FitTrack> mine;
        const QString key = quelto::labels::labelKeyTrimmed(name);
        for (const auto& track : all) {
            if (track.label && quelto::labels::labelKeyTrimmed(*track.label) == key) mine.push_back(quelto::labels::FitTrack::of(track));
        }
        t[3] += double(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        benchmark::DoNotOptimize(f.model->artistsForLabel(name));
        t[4] += double(clock.nsecsElapsed()) / 1e6;
    }
    const double n = double(state.iterations());
    state.counters["suggestions_ms"] = t[0] / n;
    state.counters["locked_ms"] = t[1] / n;
    state.counters["means_ms"] = t[2] / n;
    state.counters["own_tracks_ms"] = t[3] / n;
    state.counters["artists_ms"] = t[4] / n;
}
BENCHMARK(BM_SwitchSteps)->Unit(benchmark::kMillisecond)->Iterations(10);

// The New Label sheet, from the click to its first paint.
void BM_NewLabelSheet(benchmark::State& state)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    QWidget host;
    host.resize(1280, 800);
    host.show();
    QApplication::processEvents();
    LibraryViewModel* model = f.model.get();
    for (auto _ : state) {
        quelto::labels::NewLabelSheet::Links links;
        links.store = f.labels.get();
        links.tracks = [model]() -> const std::vector<quelto::storage::Track>& { return model->tracks().tracks(); };
        auto* sheet = quelto::labels::openNewLabelSheet(&host, std::move(links));
        QApplication::processEvents();
        sheet->repaint();
        state.PauseTiming();
        sheet->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewLabelSheet)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
