#include <benchmark/benchmark.h>

#include <QHash>
#include <QLocale>
#include <QSet>
#include <vector>

#include "inspector/track_form.h"
#include "library/tag_names.h"
#include "support/bench_library.h"

// The tags the inspector offers for one track, made on a track switch and on every change of
// the library's tags: 50,000 tracks, 2,000 tags, 200,000 links, at most 10 ms. The uses per tag
// are counted once per change of the tags, not per track.
namespace {

constexpr int kTracks = 50'000;
constexpr int kTags = 2'000;
constexpr int kLinksPerTrack = 4;

struct Data {
    std::vector<quelto::storage::Tag> tags;
    QHash<QString, QSet<QString>> links;
};

const Data& data()
{
    static const Data d = [] {
        Data out;
        for (int k = 0; k < kTags; ++k) {
            quelto::storage::Tag tag;
            tag.id = quelto::storage::TagId{QStringLiteral("G%1").arg(k)};
            tag.name = QStringLiteral("tag %1").arg(k);
            out.tags.push_back(tag);
        }
        for (int i = 0; i < kTracks; ++i) {
            QSet<QString>& ids = out.links[quelto::bench::benchTrackId(i)];
            for (int j = 0; j < kLinksPerTrack; ++j) {
                // Skewed: low tag numbers are used far more often.
                const int k = int((quint64(i) * 2654435761u + quint64(j) * 40503u) % kTags);
                ids.insert(out.tags[size_t(k * k / kTags)].id.value);
            }
        }
        return out;
    }();
    return d;
}

void BM_TagSuggestions(benchmark::State& state)
{
    const Data& d = data();
    const QCollator collator =
        quelto::inspector::suggestionCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::vector<quelto::storage::Tag> own{d.tags[0], d.tags[7]};
    const std::vector<int> counts = quelto::library::tagUseCounts(d.tags, d.links);
    qsizetype offered = 0;
    for (auto _ : state) {
        offered = quelto::inspector::tagSuggestions(d.tags, counts, own, collator).size();
    }
    state.counters["offered"] = double(offered);
}
BENCHMARK(BM_TagSuggestions)->Unit(benchmark::kMillisecond)->Iterations(20);

// Counting the uses of every tag, once per change of the library's tags.
void BM_TagUseCounts(benchmark::State& state)
{
    const Data& d = data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(quelto::library::tagUseCounts(d.tags, d.links));
    }
}
BENCHMARK(BM_TagUseCounts)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) { return quelto::bench::runBenchmarksWithApplication(argc, argv); }
