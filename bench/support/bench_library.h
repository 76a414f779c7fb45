#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>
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
    // How many distinct record labels the tracks spread over ("Label 0" ... ).
    int labelCount = 80;
};

// Track number `index` of a generated library.
storage::Track benchTrack(int index, const BenchTrackShape& shape = {});

// `count` live submissions spread evenly over tracks 0 .. trackCount-1 (a few tracks get several).
std::vector<storage::Submission> benchSubmissions(int count, int trackCount);

// Inserts tracks 0 .. count-1 in one write; false (and `error` set) when it fails.
bool insertBenchTracks(BenchLibrary& library, int count, const BenchTrackShape& shape = {});

// A migrated library holding `count` generated tracks.
std::unique_ptr<BenchLibrary> generateBenchLibrary(int count, const BenchTrackShape& shape = {});

// Runs the benchmarks named on the command line under a QCoreApplication, for benchmarks whose
// code needs an event loop (coroutines, queued continuations). `beforeQuit` runs after the last
// benchmark while the application still exists: drop objects that need it there.
int runBenchmarksWithApplication(int argc, char** argv, const std::function<void()>& beforeQuit = {});

}  // namespace quelto::bench
