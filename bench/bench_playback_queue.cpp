// The player's queue on a large library: starting a track of a 50,000-track queue (a new queue
// snapshot each time, as a row click hands over) and switching shuffle, each within 5 ms on the
// GUI thread; the queue and its play order together within 20 MB ("queue_mb").

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <deque>

#include <QTemporaryDir>

#include "support/bench_library.h"
#include "support/bench_playback.h"
#include "playback/playback_library.h"
#include "playback/playback_service.h"
#include "platform/preferences.h"

namespace {

using namespace quelto;
using namespace quelto::playback;

constexpr int kTracks = 50'000;

using bench::InlineRunner;
using bench::ResolvingLibrary;
using bench::SilentBackend;

struct Fixture {
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
    std::vector<storage::Track> tracks;
    std::unique_ptr<PlaybackService> service;

    Fixture()
    {
        tracks.reserve(kTracks);
        for (int i = 0; i < kTracks; ++i) {
            tracks.push_back(bench::benchTrack(i, {analysis::AnalysisStatus::Completed, false}));
        }
        service = std::make_unique<PlaybackService>(
            std::make_unique<SilentBackend>(), std::make_shared<EqTapState>(), prefs,
            std::make_shared<ResolvingLibrary>(), PlaybackService::Hooks{},
            std::make_unique<InlineRunner>());
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_PlayFromANewQueue(benchmark::State& state)
{
    Fixture& f = fixture();
    int row = 0;
    for (auto _ : state) {
        // A row click: the list as the library shows it becomes the queue.
        PlaybackQueue queue = makeQueue(f.tracks);
        f.service->play((*queue)[static_cast<std::size_t>(row)], queue);
        row = (row + 7919) % kTracks;
    }
}
BENCHMARK(BM_PlayFromANewQueue)->Unit(benchmark::kMillisecond);

void BM_PlayWithinTheSameQueue(benchmark::State& state)
{
    Fixture& f = fixture();
    PlaybackQueue queue = makeQueue(f.tracks);
    f.service->play((*queue)[0], queue);
    int row = 0;
    for (auto _ : state) {
        f.service->play((*queue)[static_cast<std::size_t>(row)], queue);
        row = (row + 7919) % kTracks;
    }
}
BENCHMARK(BM_PlayWithinTheSameQueue)->Unit(benchmark::kMillisecond);

void BM_ShuffleToggle(benchmark::State& state)
{
    Fixture& f = fixture();
    PlaybackQueue queue = makeQueue(f.tracks);
    f.service->play((*queue)[kTracks / 2], queue);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        f.service->setShuffle(on);
    }
}
BENCHMARK(BM_ShuffleToggle)->Unit(benchmark::kMillisecond);

void BM_QueueMemory(benchmark::State& state)
{
    Fixture& f = fixture();
    double megabytes = 0;
    const auto heapBytes = [] {
        const struct mallinfo2 info = mallinfo2();
        return static_cast<double>(info.uordblks + info.hblkhd);  // large blocks are mapped
    };
    for (auto _ : state) {
        // Drop the big queue first: only a one-track queue is held while measuring.
        PlaybackQueue small = makeQueue(std::vector<storage::Track>(f.tracks.begin(), f.tracks.begin() + 1));
        f.service->play((*small)[0], small);
        small.reset();
        const double before = heapBytes();
        {
            PlaybackQueue queue = makeQueue(f.tracks);
            f.service->setShuffle(true);
            f.service->play((*queue)[0], queue);
        }
        megabytes = (heapBytes() - before) / (1024.0 * 1024.0);
        f.service->setShuffle(false);
    }
    state.counters["queue_mb"] = megabytes;
}
BENCHMARK(BM_QueueMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarksWithApplication(argc, argv, [] { fixture().service.reset(); });
}
