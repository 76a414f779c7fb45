#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include <qcoro/qcorotask.h>

#include "inspector/label_matches.h"
#include "inspector/track_inspector_model.h"
#include "inspector/views/label_matches_section.h"
#include "labels/labels_view_model.h"
#include "labels/spectrum_cache.h"
#include "library/library_view_model.h"
#include "library/track_list.h"
#include "platform/preferences.h"
#include "support/bench_label_library.h"
#include "support/bench_widgets.h"

// The track inspector's label matches for one track: 2,000 labels, 50,000 tracks all labelled
// (skewed: the largest label holds about 3,000), 80 % with a stored spectrum. Goals: the list
// at most 50 ms warm (profiles and spectra kept) and 500 ms cold (nothing kept), from the
// request to the rows shown, with at most 2 ms of it on the GUI thread.
//
// Counters: gui_start_ms is the request's time on the GUI thread before the work leaves it,
// gui_publish_ms the result's (the matches picked from the 2,000 scores and the rows built),
// gui_ms their sum; gui_stall_ms the longest the event loop went without turning meanwhile
// (a 1 ms tick: figures up to about 1 ms are the tick's own).
namespace {

using quelto::inspector::LabelMatchesSection;
using quelto::inspector::TrackInspectorModel;
using quelto::library::LibraryViewModel;

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;

struct Fixture : quelto::bench::BenchLabelModels {
    int shown = 5;  // the "labelMatchesShown" setting; a change asks for a new ranking
    std::unique_ptr<TrackInspectorModel> inspector;
    std::unique_ptr<LabelMatchesSection> section;
    // Stamps around the publication: before the section's rows are rebuilt and after.
    qint64 publishStart = 0;
    qint64 publishEnd = 0;
    int published = 0;
    QElapsedTimer clock;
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
    f.clock.start();
    quelto::bench::openBenchLabelModels(f, kTracks, quelto::bench::skewedLabelShape(kLabels));
    if (!f.ready()) {
        return f;
    }

    TrackInspectorModel::Links links;
    links.library = f.model.get();
    links.labels = f.labels.get();
    links.pool = f.library->pool();
    links.spectrumCache = f.cache.get();
    Fixture* fp = &f;
    links.labelMatchesShown = [fp] { return fp->shown; };
    f.inspector = std::make_unique<TrackInspectorModel>(std::move(links));
    // Connected before the section: runs first when the matches are published.
    QObject::connect(f.inspector.get(), &TrackInspectorModel::labelMatchesChanged,
                     [fp] { fp->publishStart = fp->clock.nsecsElapsed(); });
    f.section = std::make_unique<LabelMatchesSection>(*f.inspector);
    f.section->resize(328, 600);
    f.section->show();
    QObject::connect(f.inspector.get(), &TrackInspectorModel::labelMatchesChanged, [fp] {
        fp->publishEnd = fp->clock.nsecsElapsed();
        ++fp->published;
    });
    const quelto::storage::Track track = f.model->tracks().at(4321);
    f.inspector->setTrack(track);
    quelto::bench::settleUntil([&] { return !f.inspector->labelMatches().empty(); });
    return f;
}

struct Run {
    double startMs = 0;
    double publishMs = 0;
    double stallMs = 0;
    bool listed = false;
};

// One ranking for the shown track, asked for by a change of the shown-count setting, as a
// change of the ranking key does; the rows painted once it lands.
Run rankOnce(Fixture& f)
{
    Run run;
    f.shown = f.shown == 5 ? 6 : 5;
    const int before = f.published;
    qint64 last = f.clock.nsecsElapsed();
    qint64 stall = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = f.clock.nsecsElapsed();
        stall = std::max(stall, now - last);
        last = now;
    });
    const qint64 asked = f.clock.nsecsElapsed();
    f.inspector->followRankingKey();
    run.startMs = double(f.clock.nsecsElapsed() - asked) / 1e6;
    last = f.clock.nsecsElapsed();
    tick.start();
    quelto::bench::settleUntil([&] { return f.published > before; });
    stall = std::max(stall, f.clock.nsecsElapsed() - last);
    f.section->repaint();
    run.publishMs = double(f.publishEnd - f.publishStart) / 1e6;
    run.stallMs = double(stall) / 1e6;
    run.listed = !f.inspector->labelMatches().empty();
    return run;
}

bool ready(benchmark::State& state)
{
    if (!fixture().ready() || !fixture().inspector) {
        state.SkipWithError("no bench library");
        return false;
    }
    return true;
}

void rankRounds(benchmark::State& state, bool cold)
{
    if (!ready(state)) return;
    Fixture& f = fixture();
    Run worst;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            f.cache->clear();  // spectra gone, every kept profile stale
            const quelto::storage::Track first = f.model->tracks().at(0);
            f.model->tracks().replace(first);  // the snapshot is taken again
            QApplication::processEvents();
            state.ResumeTiming();
        }
        const Run run = rankOnce(f);
        if (!run.listed) {
            state.SkipWithError("no matches listed");
            return;
        }
        worst.startMs = std::max(worst.startMs, run.startMs);
        worst.publishMs = std::max(worst.publishMs, run.publishMs);
        worst.stallMs = std::max(worst.stallMs, run.stallMs);
    }
    state.counters["gui_start_ms"] = worst.startMs;
    state.counters["gui_publish_ms"] = worst.publishMs;
    state.counters["gui_ms"] = worst.startMs + worst.publishMs;
    state.counters["gui_stall_ms"] = worst.stallMs;
    state.counters["matches"] = double(f.inspector->labelMatches().size());
}

void BM_InspectorLabelMatchesWarm(benchmark::State& state) { rankRounds(state, false); }
BENCHMARK(BM_InspectorLabelMatchesWarm)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_InspectorLabelMatchesCold(benchmark::State& state) { rankRounds(state, true); }
BENCHMARK(BM_InspectorLabelMatchesCold)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
