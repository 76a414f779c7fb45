#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "storage/database_pool.h"
#include "storage/submission_record.h"
#include "storage/track_record.h"

// Generated libraries for the benchmarks: a migrated library file in a temporary folder, filled
// with tracks that look like a producer's collection (long titles, a few hundred artists, a few
// dozen labels, twelve tracks an album).
namespace quelto::bench {

struct BenchLibrary {
    QTemporaryDir dir;
    std::shared_ptr<storage::DatabasePool> pool;
    QString error;  // empty when the library is ready

    bool ready() const { return error.isEmpty() && pool != nullptr; }
};

// A fresh library.sqlite in its own temporary folder, every migration applied.
std::unique_ptr<BenchLibrary> openBenchLibrary();

// "T00042": ids of generated tracks sort in the order they were made.
QString benchTrackId(int index);

struct BenchTrackShape {
    analysis::AnalysisStatus status = analysis::AnalysisStatus::Completed;
    // Bookmark, waveform peaks and band spectrum of realistic sizes, which list loads skip.
    bool heavyColumns = true;
    // How many labels the tracks carry ("Label 0" ... "Label <count - 1>"). Even: track i is on
    // label i % count. Skewed: a few labels hold most tracks, as in a real collection (the
    // largest of 2,000 labels holds about 6 % of the tracks, the smallest a handful).
    int labelCount = 80;
    bool skewedLabels = false;
    // Share of tracks, in percent, with a stored band spectrum (heavy columns only); the rest
    // have none. Varied: each spectrum differs (shares of one, as analysis stores them) instead
    // of one fixed list.
    int spectrumPercent = 100;
    bool variedSpectra = false;
    // How many artists the tracks carry ("Artist 0" ... "Artist <count - 1>"); track i is by
    // artist i % count.
    int artistCount = 300;
};

// The label number that track `index` carries under `shape`.
int benchLabelIndex(int index, const BenchTrackShape& shape);
// "Label 42".
QString benchLabelName(int labelIndex);

// Track number `index` of a generated library.
storage::Track benchTrack(int index, const BenchTrackShape& shape = {});

// Tracks 0 .. count-1 as a list load gives them (no heavy columns), own work or not, and their
// ids in that order.
std::vector<storage::Track> benchListTracks(int count, bool ownWork, QStringList* ids = nullptr);

// `count` live submissions spread evenly over tracks 0 .. trackCount-1 (a few tracks get several).
std::vector<storage::Submission> benchSubmissions(int count, int trackCount);

// Inserts tracks 0 .. count-1 in one write; false (and `error` set) when it fails.
bool insertBenchTracks(BenchLibrary& library, int count, const BenchTrackShape& shape = {});

// Inserts labels "Label 0" ... "Label <count - 1>" with ids "L0" ... (those benchSubmissions
// refers to) in one write; false (and `error` set) when it fails.
bool insertBenchLabels(BenchLibrary& library, int count);

// Inserts `count` live submissions over tracks 0 .. trackCount-1 (benchSubmissions) in one
// write; the labels they name ("L0" ...) must be there. False (and `error` set) when it fails.
bool insertBenchSubmissions(BenchLibrary& library, int count, int trackCount);

// Inserts tags "Tag 0" ... "Tag <count - 1>" and gives every third of tracks 0 .. trackCount-1
// one of them (track i gets tag i % count), in one write; false (and `error` set) when it fails.
bool insertBenchTags(BenchLibrary& library, int count, int trackCount);

// A migrated library holding `count` generated tracks.
std::unique_ptr<BenchLibrary> generateBenchLibrary(int count, const BenchTrackShape& shape = {});

// Runs the benchmarks named on the command line under a QCoreApplication, for benchmarks whose
// code needs an event loop (coroutines, queued continuations). `beforeQuit` runs after the last
// benchmark while the application still exists: drop objects that need it there.
int runBenchmarksWithApplication(int argc, char** argv, const std::function<void()>& beforeQuit = {});

}  // namespace quelto::bench
