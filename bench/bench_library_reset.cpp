#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <SQLiteCpp/Database.h>
#include <qcoro/qcorotask.h>

#include "platform/preferences.h"
#include "settings/library_reset.h"
#include "support/bench_library.h"
#include "support/bench_process.h"

// The library reset over 50,000 tracks with their bookmarks, peaks and spectra, 2,000 labels,
// 5,000 submissions and 20,000 artwork files, started from the GUI thread as the Data pane does.
// Goals: the reset in at most 3 s; its GUI thread never stalls longer than 16 ms meanwhile.
namespace {

using namespace quelto;

constexpr int kTracks = 50'000;
constexpr int kLabels = 2'000;
constexpr int kSubmissions = 5'000;
constexpr int kArtworkFiles = 20'000;

std::unique_ptr<bench::BenchLibrary> made;

// Fills the (empty) library again: tracks, labels, submissions and artwork files.
bool fill(bench::BenchLibrary& lib)
{
    bench::BenchTrackShape shape;
    shape.labelCount = kLabels;
    if (!bench::insertBenchTracks(lib, kTracks, shape)) {
        return false;
    }
    if (!bench::insertBenchLabels(lib, kLabels)) {
        return false;
    }
    const auto written = lib.pool->write([](SQLite::Database& db) -> Result<void> {
        for (const storage::Submission& submission : bench::benchSubmissions(kSubmissions, kTracks)) {
            if (Result<void> row = submission.insert(db); !row) {
                return row;
            }
        }
        return {};
    });
    if (!written) {
        lib.error = written.error().description();
        return false;
    }
    const QDir artwork(QFileInfo(lib.pool->path()).absoluteDir().filePath(QStringLiteral("artwork")));
    artwork.mkpath(QStringLiteral("."));
    const QByteArray jpeg(24 * 1024, 'j');
    for (int i = 0; i < kArtworkFiles; ++i) {
        QFile file(artwork.filePath(bench::benchTrackId(i) + QStringLiteral(".jpg")));
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) {
            lib.error = QStringLiteral("cannot write the artwork");
            return false;
        }
    }
    return true;
}

void reset(benchmark::State& state)
{
    if (!made) {
        made = bench::openBenchLibrary();
    }
    if (!made->ready()) {
        state.SkipWithError(qPrintable(made->error));
        return;
    }
    QTemporaryDir settingsDir;
    Preferences preferences(settingsDir.filePath(QStringLiteral("settings.json")));
    qint64 longestNs = 0;
    bool emptied = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (!fill(*made)) {
            state.SkipWithError(qPrintable(made->error));
            return;
        }
        state.ResumeTiming();

        // The reset as the pane starts it, on the GUI thread with its event loop turning.
        QObject context;
        longestNs = std::max(longestNs, bench::longestEventLoopStallNs([&](const std::function<void()>& finished) {
            QCoro::connect(settings::resetLibrary(made->pool, preferences, {}, &context), &context,
                           [&, finished](bool done) {
                               emptied = done;
                               finished();
                           });
        }));
    }
    state.counters["longest_stall_ms"] = static_cast<double>(longestNs) / 1e6;
    if (!emptied) {
        state.SkipWithError("the reset failed");
    }
}
BENCHMARK(reset)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Where the time goes: the one write that deletes the rows, alone.
void deleteRows(benchmark::State& state)
{
    if (!made) {
        made = bench::openBenchLibrary();
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (!made->ready() || !fill(*made)) {
            state.SkipWithError(qPrintable(made->error));
            return;
        }
        state.ResumeTiming();
        if (!made->pool->write([](SQLite::Database& db) { settings::deleteAllLibraryRows(db); })) {
            state.SkipWithError("the delete failed");
            return;
        }
    }
}
BENCHMARK(deleteRows)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The pool's threads end while the application still exists.
    return bench::runBenchmarksWithApplication(argc, argv, [] { made.reset(); });
}
