#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <memory>

#include "labels/label_rows.h"
#include "labels/views/labels_table.h"
#include "library/track_list.h"
#include "support/bench_library.h"
#include "support/bench_widgets.h"

// The Labels table over 50,000 tracks on 2,000 labels with 5,000 submissions, offscreen. Goals:
// the rows rebuilt after a reset of the track list at most 40 ms; one analysis result reaching
// its row at most 1 ms; a search with three filters and a sort, with the view's reset, at most
// 8 ms; a 1280 x 800 page painted in at most 16 ms.
namespace {

using quelto::labels::LabelColumn;
using quelto::labels::LabelFilterState;
using quelto::labels::LabelRows;
using quelto::labels::LabelsTable;
using quelto::labels::LabelSort;
using quelto::library::TrackList;

constexpr int kTracks = 50000;
constexpr int kLabels = 2000;
constexpr int kSubmissions = 5000;

struct Fixture {
    TrackList list;
    std::vector<quelto::storage::Track> tracks;
    QSet<QString> submitted;
    std::unique_ptr<LabelRows> rows;
    std::unique_ptr<LabelsTable> view;
};

Fixture& fixture()
{
    // Never destroyed: its widgets must not outlive the application at exit.
    static Fixture* made = nullptr;
    if (!made) {
        made = new Fixture;
        quelto::bench::BenchTrackShape shape;
        shape.heavyColumns = false;
        shape.labelCount = kLabels;
        shape.skewedLabels = true;
        made->tracks.reserve(kTracks);
        for (int i = 0; i < kTracks; ++i) {
            made->tracks.push_back(quelto::bench::benchTrack(i, shape));
        }
        made->list.replaceAll(made->tracks);
        for (const auto& submission : quelto::bench::benchSubmissions(kSubmissions, kTracks)) {
            // Every third label has live submissions.
            if (submission.labelId.value.mid(1).toInt() % 3 == 0) {
                made->submitted.insert(submission.labelId.value);
            }
        }
        std::vector<quelto::labels::Label> labels;
        for (int i = 0; i < kLabels; ++i) {
            quelto::labels::Label label;
            label.id = quelto::labels::LabelId{QStringLiteral("L%1").arg(i)};
            label.name = quelto::bench::benchLabelName(i);
            label.rating = i % 6;
            if (i % 2) label.location = QStringLiteral("Berlin");
            label.genres = QStringLiteral("House, Techno");
            labels.push_back(label);
        }
        std::sort(labels.begin(), labels.end(),
                  [](const auto& a, const auto& b) { return a.name < b.name; });
        LabelRows::Sources sources;
        sources.trackModel = &made->list;
        Fixture* f = made;
        sources.tracks = [f]() -> const std::vector<quelto::storage::Track>& {
            return f->list.tracks();
        };
        sources.forEachChangedRow = [f](int first, int last, const std::function<void(int)>& visit) {
            f->list.forEachChangedRow(first, last, visit);
        };
        sources.submittedLabelIds = [f] { return f->submitted; };
        made->rows = std::make_unique<LabelRows>(std::move(sources));
        made->rows->setLabels(std::move(labels));
        made->view = std::make_unique<LabelsTable>(*made->rows);
        made->view->resize(1280, 800);
        made->view->show();
        QApplication::processEvents();
    }
    return *made;
}

void rebuildAfterTrackReset(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<quelto::storage::Track> copy = f.tracks;
        state.ResumeTiming();
        f.list.replaceAll(std::move(copy));  // the list's own indexing is counted too
        if (state.range(0)) {
            QApplication::processEvents();
        }
    }
}
// Without and with the view's layout and repaint.
BENCHMARK(rebuildAfterTrackReset)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void indexResetOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    quelto::labels::LabelTrackIndex index;
    for (auto _ : state) {
        index.reset(f.tracks);
    }
}
BENCHMARK(indexResetOnly)->Unit(benchmark::kMillisecond);

void labelsReplaced(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::vector<quelto::labels::Label> labels = f.rows->labels();
    for (auto _ : state) {
        f.rows->setLabels(labels);
        QApplication::processEvents();
    }
}
BENCHMARK(labelsReplaced)->Unit(benchmark::kMillisecond);

// The same reset of a track list that nothing follows: the part of the figure above that is the
// list's own.
void trackListResetAlone(benchmark::State& state)
{
    Fixture& f = fixture();
    TrackList alone;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<quelto::storage::Track> copy = f.tracks;
        state.ResumeTiming();
        alone.replaceAll(std::move(copy));
    }
}
BENCHMARK(trackListResetAlone)->Unit(benchmark::kMillisecond);

void oneAnalysisResult(benchmark::State& state)
{
    Fixture& f = fixture();
    f.rows->setSort({static_cast<LabelColumn>(state.range(0)), Qt::AscendingOrder});
    quelto::storage::Track track = f.list.tracks()[1234];
    double lufs = -9.0;
    double deferredNs = 0;
    QElapsedTimer clock;
    QApplication::processEvents();
    for (auto _ : state) {
        track.lufsIntegrated = (lufs = lufs == -9.0 ? -8.0 : -9.0);
        f.list.replace(track);
        // What the change left for the next turn, apart: the time above is the change's own.
        state.PauseTiming();
        clock.start();
        QApplication::processEvents();
        deferredNs += double(clock.nsecsElapsed());
        state.ResumeTiming();
    }
    state.counters["deferred_us"] =
        benchmark::Counter(deferredNs / 1e3, benchmark::Counter::kAvgIterations);
    f.rows->setSort({});
}
// By name (the row stays where it is) and by mean loudness (it may move).
BENCHMARK(oneAnalysisResult)
    ->Arg(static_cast<int>(LabelColumn::Name))
    ->Arg(static_cast<int>(LabelColumn::AvgLufs))
    ->Unit(benchmark::kMicrosecond);

// One pass of analysis results as the library model applies it: 50 rows of the largest label
// (about 3,000 tracks) replaced as one change, and one newly analysed track of that label
// appended. The time is spent inside the two changes of the list; deferred_us is the turn of the
// event loop after them (what the changes left for it, the view's repaint included).
void refreshedBatch(benchmark::State& state)
{
    Fixture& f = fixture();
    f.rows->setSort({static_cast<LabelColumn>(state.range(0)), Qt::AscendingOrder});
    QApplication::processEvents();
    const QString largest = quelto::bench::benchLabelName(0);
    std::vector<quelto::storage::Track> batch;
    for (const quelto::storage::Track& track : f.list.tracks()) {
        if (track.label == largest && track.id.value.back() == u'7') batch.push_back(track);
        if (batch.size() == 50) break;
    }
    quelto::bench::BenchTrackShape shape;
    shape.heavyColumns = false;
    quelto::storage::Track added = quelto::bench::benchTrack(kTracks, shape);
    added.label = largest;
    double lufs = -9.0;
    double deferredNs = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        lufs = lufs == -9.0 ? -8.0 : -9.0;
        for (quelto::storage::Track& track : batch) track.lufsIntegrated = lufs;
        f.list.replaceMany(batch);
        f.list.appendMany({added});
        state.PauseTiming();
        clock.start();
        QApplication::processEvents();
        deferredNs += double(clock.nsecsElapsed());
        f.list.remove(added.id.value);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["deferred_us"] =
        benchmark::Counter(deferredNs / 1e3, benchmark::Counter::kAvgIterations);
    state.counters["batch_rows"] = double(batch.size());
    f.rows->setSort({});
}
// By name (the rows stay where they are) and by mean loudness (they may move).
BENCHMARK(refreshedBatch)
    ->Arg(static_cast<int>(LabelColumn::Name))
    ->Arg(static_cast<int>(LabelColumn::AvgLufs))
    ->Unit(benchmark::kMicrosecond);

void searchWithFiltersAndSort(benchmark::State& state)
{
    Fixture& f = fixture();
    LabelFilterState filters;
    filters.trackCount = quelto::labels::LabelTrackCountThreshold::One;
    filters.submissionStatus = quelto::labels::LabelSubmissionStatusFilter::SubmittedTo;
    filters.hasLocation = true;
    f.rows->setFilters(filters);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        f.rows->setSearch(flip ? QStringLiteral("label 1") : QStringLiteral("label 2"));
        f.rows->setSort({flip ? LabelColumn::AvgBpm : LabelColumn::Artists,
                         flip ? Qt::DescendingOrder : Qt::AscendingOrder});
        if (state.range(0)) {
            QApplication::processEvents();  // the view's layout and repaint after the reset
        }
    }
    f.rows->setFilters({});
    f.rows->setSearch({});
    f.rows->setSort({});
}
// Without and with the view's layout and repaint.
BENCHMARK(searchWithFiltersAndSort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One step of a drag on the Artists column's edge, with the view's layout and repaint.
void artistsColumnResized(benchmark::State& state)
{
    Fixture& f = fixture();
    QHeaderView* header = f.view->horizontalHeader();
    const int artists = static_cast<int>(LabelColumn::Artists);
    const int start = header->sectionSize(artists);
    int width = start;
    for (auto _ : state) {
        width = width == start ? start + 1 : start;
        header->resizeSection(artists, width);
        QApplication::processEvents();
    }
}
BENCHMARK(artistsColumnResized)->Unit(benchmark::kMillisecond);

void paintPage(benchmark::State& state)
{
    Fixture& f = fixture();
    QSet<QString> selected;
    for (int i = 0; i < kLabels; i += 3) selected.insert(QStringLiteral("L%1").arg(i));
    f.view->setSelectedIds(selected);
    f.view->scrollToTop();
    QApplication::processEvents();
    f.view->viewport()->repaint();
    for (auto _ : state) {
        f.view->viewport()->repaint();
    }
    f.view->setSelectedIds({});
}
BENCHMARK(paintPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
