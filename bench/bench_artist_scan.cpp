#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent>
#include <SQLiteCpp/Database.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "settings/artist_profile.h"
#include "support/bench_library.h"
#include "support/bench_process.h"

// The own-work scan of the Artist pane over 50,000 tracks, 10,000 of them by the producer (under
// one of the profile's names, alone or with others). Goals: the scan in at most 500 ms; while it
// runs on its worker, no stall of the GUI thread's event loop longer than 16 ms.
namespace {

using namespace quelto;
using settings::ArtistProfile;
using settings::ArtistProfileStore;

constexpr int kTracks = 50000;
constexpr int kOwnEvery = 5;  // one track in five: 10,000 matches

// The artist of track `index`: every fifth one carries a name of the profile, spelled and joined
// in the ways a real collection has them.
QString artistOf(int index)
{
    if (index % kOwnEvery != 0) {
        return QStringLiteral("Artist %1").arg(index % 300);
    }
    switch ((index / kOwnEvery) % 4) {
    case 0:
        return QStringLiteral("Nightshade");
    case 1:
        return QStringLiteral("NIGHTSHADE feat. Artist %1").arg(index % 300);
    case 2:
        return QStringLiteral("Artist %1 & Dusk Runner").arg(index % 300);
    default:
        return QStringLiteral("Artist %1, Nightshade vs. Artist 7").arg(index % 300);
    }
}

struct Library {
    std::unique_ptr<bench::BenchLibrary> bench;
    ArtistProfile profile;
};

std::unique_ptr<Library> made;

Library& library()
{
    if (!made) {
        made = std::make_unique<Library>();
        made->bench = bench::openBenchLibrary();
        if (made->bench->ready()) {
            bench::BenchTrackShape shape;
            shape.heavyColumns = false;
            const auto inserted = made->bench->pool->write([&shape](SQLite::Database& db) -> Result<void> {
                for (int i = 0; i < kTracks; ++i) {
                    storage::Track track = bench::benchTrack(i, shape);
                    track.artist = artistOf(i);
                    if (Result<void> row = track.insert(db); !row) {
                        return row;
                    }
                }
                return {};
            });
            if (!inserted) {
                made->bench->error = inserted.error().message;
            }
        }
        made->profile.artistNames = {QStringLiteral("Nightshade"), QStringLiteral("Dusk Runner")};
    }
    return *made;
}

// Unmarks every track, so that each scan finds all 10,000 again.
bool unmark(Library& l)
{
    const auto cleared = l.bench->pool->write([](SQLite::Database& db) -> Result<void> {
        db.exec("UPDATE tracks SET is_own_work = 0");
        return {};
    });
    return static_cast<bool>(cleared);
}

// Runs `oneScan` once an iteration over freshly unmarked tracks; it returns how many it marked.
void runScans(benchmark::State& state, const std::function<int(Library&)>& oneScan)
{
    Library& l = library();
    if (!l.bench->ready()) {
        state.SkipWithError(qPrintable(l.bench->error));
        return;
    }
    int marked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!unmark(l)) {
            state.SkipWithError("could not unmark the tracks");
            return;
        }
        state.ResumeTiming();
        marked = oneScan(l);
    }
    state.counters["marked"] = marked;
    if (marked != kTracks / kOwnEvery) {
        state.SkipWithError("the scan did not mark the 10,000 own tracks");
    }
}

// The scan alone, on the calling thread, as its worker runs it.
void scan(benchmark::State& state)
{
    runScans(state, [](Library& l) {
        return ArtistProfileStore::tryApplyToLibrary(l.profile, *l.bench->pool).value_or(-1);
    });
}
BENCHMARK(scan)->Unit(benchmark::kMillisecond);

// The scan as the pane starts it (on a pool thread, its ending delivered to the GUI thread),
// with the GUI thread's event loop turning meanwhile. Reports the longest gap between two turns
// of the loop: the stall a user would feel.
void guiStall(benchmark::State& state)
{
    qint64 longestNs = 0;
    runScans(state, [&longestNs](Library& l) {
        int marked = -1;
        QFutureWatcher<std::optional<int>> watcher;
        longestNs = std::max(longestNs, bench::longestEventLoopStallNs([&](const std::function<void()>& finished) {
            QObject::connect(&watcher, &QFutureWatcher<std::optional<int>>::finished, [&, finished] {
                marked = watcher.result().value_or(-1);
                finished();
            });
            watcher.setFuture(QtConcurrent::run([pool = l.bench->pool, profile = l.profile] {
                return ArtistProfileStore::tryApplyToLibrary(profile, *pool);
            }));
        }));
        return marked;
    });
    state.counters["longest_stall_ms"] = static_cast<double>(longestNs) / 1e6;
}
BENCHMARK(guiStall)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The pool's threads end while the application still exists.
    return bench::runBenchmarksWithApplication(argc, argv, [] { made.reset(); });
}
