#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "library/track_list.h"
#include "stats/stats_model.h"
#include "stats/stats_report.h"
#include "stats/views/library_stats_view.h"
#include "support/bench_library.h"
#include "support/bench_widgets.h"

// The statistics of a library of 50,000 tracks, 2,000 labels and 5,000 submissions: the
// snapshot (goal 60 ms), one analysis result reaching the window (goal 5 ms, 2 ms of it on the
// GUI thread), the PDF report (goal 300 ms) and one paint of the window (goal 16 ms).
namespace {

using namespace quelto;

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;
constexpr int kSubmissions = 5'000;

struct Data {
    std::vector<storage::Track> tracks;
    std::vector<labels::Label> labels;
    std::vector<storage::Submission> submissions;
};

const Data& data()
{
    static const Data made = [] {
        Data d;
        bench::BenchTrackShape shape;
        shape.labelCount = kLabels;
        shape.skewedLabels = true;
        shape.heavyColumns = false;
        shape.variedSpectra = true;
        for (int i = 0; i < kTracks; ++i) {
            storage::Track t = bench::benchTrack(i, shape);
            t.crestFactor = 9.0 + i % 5;
            t.devLow = 0.1 * (i % 7);
            t.devMid = -0.2;
            t.devHigh = 0.3;
            t.isOwnWork = i % 9 == 0;
            d.tracks.push_back(std::move(t));
        }
        for (int k = 0; k < kLabels; ++k) {
            labels::Label l;
            l.id = {QStringLiteral("L%1").arg(k)};
            l.name = bench::benchLabelName(k);
            d.labels.push_back(l);
        }
        d.submissions = bench::benchSubmissions(kSubmissions, kTracks);
        return d;
    }();
    return made;
}

void snapshot(benchmark::State& state)
{
    const Data& d = data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(stats::computeStatsSnapshot(d.tracks, d.labels, d.submissions));
    }
}
BENCHMARK(snapshot)->Unit(benchmark::kMillisecond);

// One track's analysis result: the list patches one row and the open window's snapshot is
// brought up to date (what the gathering timer starts, here made at once on this thread).
void analysisResult(benchmark::State& state)
{
    const Data& d = data();
    library::TrackList list;
    list.replaceAll(d.tracks);
    stats::StatsModel model({&list, nullptr, [&d] { return d.submissions; }});
    model.setActive(true);
    (void)model.computeNow();  // the first count
    int i = 0;
    for (auto _ : state) {
        storage::Track changed = list.at(i % kTracks);
        changed.lufsIntegrated = -7.0 - (i % 5);
        list.replace(changed);
        benchmark::DoNotOptimize(model.computeNow());
        ++i;
    }
}
BENCHMARK(analysisResult)->Unit(benchmark::kMillisecond);

void pdfReport(benchmark::State& state)
{
    const Data& d = data();
    const stats::StatsSnapshot s = stats::computeStatsSnapshot(d.tracks, d.labels, d.submissions);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        if (!stats::writeStatsReport(buffer, s, QDate(2026, 12, 14))) {
            state.SkipWithError("report failed");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(pdfReport)->Unit(benchmark::kMillisecond);

void windowPaint(benchmark::State& state)
{
    const Data& d = data();
    library::TrackList list;
    list.replaceAll(d.tracks);
    stats::StatsModel model({&list, nullptr, [&d] { return d.submissions; }});
    stats::LibraryStatsView view(model, {});
    view.resize(1100, 800);
    view.show();
    model.setActive(true);
    if (!QTest::qWaitFor([&model] { return model.hasFigures(); }, 60'000)) {
        state.SkipWithError("no figures");
        return;
    }
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        view.render(&painter);
    }
}
BENCHMARK(windowPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
