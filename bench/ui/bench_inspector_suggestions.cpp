#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>

#include <QLocale>
#include <QStringList>
#include <vector>

#include "inspector/track_form.h"
#include "support/bench_library.h"
#include "support/bench_widgets.h"
#include "ui/suggestion_session.h"

// The inspector's suggestion lists, made once per track switch from the whole library: the
// values taken from 50,000 tracks on the window's thread, then six lists over them and 2,000
// labels on another thread at most 50 ms. And the per-key filter of the longest list (the
// remixers) at most 1 ms.
namespace {

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;

struct Data {
    std::vector<quelto::storage::Track> tracks;
    std::vector<quelto::inspector::SuggestedValues> values;
    QStringList labels;
};

std::vector<quelto::inspector::SuggestedValues> valuesOf(const std::vector<quelto::storage::Track>& tracks)
{
    std::vector<quelto::inspector::SuggestedValues> values;
    values.reserve(tracks.size());
    std::transform(tracks.cbegin(), tracks.cend(), std::back_inserter(values),
                   &quelto::inspector::SuggestedValues::of);
    return values;
}

const Data& data()
{
    static const Data d = [] {
        Data out;
        quelto::bench::BenchTrackShape shape;
        shape.heavyColumns = false;
        shape.labelCount = kLabels;
        shape.skewedLabels = true;
        out.tracks.reserve(kTracks);
        for (int i = 0; i < kTracks; ++i) {
            quelto::storage::Track track = quelto::bench::benchTrack(i, shape);
            if (i % 7 == 0) {
                track.remixers = QStringLiteral("Remixer %1, Remixer %2").arg(i % 900).arg(i % 313);
            }
            out.tracks.push_back(std::move(track));
        }
        for (int k = 0; k < kLabels; ++k) {
            out.labels << quelto::bench::benchLabelName(k);
        }
        out.values = valuesOf(out.tracks);
        return out;
    }();
    return d;
}

void BM_InspectorSuggestions(benchmark::State& state)
{
    const Data& d = data();
    const QCollator collator =
        quelto::inspector::suggestionCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    qsizetype remixers = 0;
    for (auto _ : state) {
        const quelto::inspector::FormSuggestions lists =
            quelto::inspector::buildFormSuggestions(d.values, d.labels, collator);
        remixers = lists.remixers.size();
        benchmark::DoNotOptimize(lists);
    }
    state.counters["remixers"] = double(remixers);
}
BENCHMARK(BM_InspectorSuggestions)->Unit(benchmark::kMillisecond)->Iterations(10);

// What stays on the window's thread at a switch: the values taken from every track.
void BM_InspectorSuggestionValues(benchmark::State& state)
{
    const Data& d = data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(valuesOf(d.tracks));
    }
}
BENCHMARK(BM_InspectorSuggestionValues)->Unit(benchmark::kMillisecond)->Iterations(10);

// What a typed key costs: the field's filter over the remixer list, the longest of the six.
void BM_SuggestionFilterPerKey(benchmark::State& state)
{
    const Data& d = data();
    const QCollator collator =
        quelto::inspector::suggestionCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList list = quelto::inspector::buildFormSuggestions(d.values, d.labels, collator).remixers;
    quelto::ui::SuggestionSession session(list, false);
    session.setFocused(true);
    int round = 0;
    for (auto _ : state) {
        // Alternating texts that match nothing: the whole list is walked on every key.
        session.setText(round++ % 2 ? QStringLiteral("zq") : QStringLiteral("zqx"));
        benchmark::DoNotOptimize(session.filteredSuggestions());
    }
    state.counters["entries"] = double(list.size());
}
BENCHMARK(BM_SuggestionFilterPerKey)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runWidgetBenchmarks(argc, argv); }
