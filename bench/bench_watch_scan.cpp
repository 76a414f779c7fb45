/*
 * Times WatchedFolderService::scan() over a generated folder tree, once with every file known to
 * the database and once with a batch of unknown files added. main() sets the file count first,
 * because library() builds the tree, the rows and the service a single time, on first use, and
 * both benchmarks share them. Triggers in the database count the changes to track rows, and each
 * benchmark reports how far that count moved during its scans. A setup failure is kept as text in
 * the shared Library and turned into a skipped benchmark by ready().
 */
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <QDir>
#include <QFile>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "platform/preferences.h"
#include "storage/database_pool.h"
#include "support/bench_library.h"
#include "watch/watched_folder_service.h"

// A rescan of the watched folders runs at every launch and after every drop: over a library of
// tens of thousands of files that are all known it must finish in seconds and write no track.
//
//   bench_watch_scan [--files=N] [benchmark flags]     (N = 50000 by default)
//
// The tree holds N small WAV files (one file written once, hard-linked N times, 100 to a
// folder), all of them already in the library as rows inserted directly.
namespace {

using quelto::watch::WatchedFolderService;
using quelto::watch::WatchScanPlan;

// Not a constant, because main() may replace it. A change after the first call of library() would
// no longer match the tree.
int gFileCount = 50'000;
constexpr int kNewFiles = 1'000;
constexpr int kFilesPerFolder = 100;

// Builds a complete WAV file in memory: 800 mono samples of 16 bits at 8,000 Hz, which is 0.1 s
// and 1,600 bytes of sound after a 44-byte header. The variant shifts the sample pattern, so
// variants 0 to 1,999 all differ in content.
QByteArray wavBytes(int variant)
{
    QByteArray data;
    for (int i = 0; i < 800; ++i) {
        // For variants of zero or more the result lies between -1000 and 999, well inside 16 bits.
        const qint16 sample = static_cast<qint16>((i * 37 + variant * 101) % 2000 - 1000);
        data.append(reinterpret_cast<const char*>(&sample), 2);
    }
    // Both helpers copy the number as it lies in memory, which gives the byte order WAV wants on a
    // little-endian machine.
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own 8 bytes: 36 for the rest of the header plus 1,600 makes
    // 1,636. The byte rate of 16000 is 8,000 samples of 2 bytes and must change together with the
    // rate or the sample size.
    return "RIFF" + le32(36 + static_cast<quint32>(data.size())) + "WAVEfmt " + le32(16) + le16(1) +
           le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" +
           le32(static_cast<quint32>(data.size())) + data;
}

// Replaces an existing file. A short write counts as a failure, just like a file that does not
// open.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Members are destroyed from the last to the first: the service goes before the preferences it was
// given as a plain pointer, and the temporary folder in files goes after both. An empty error
// means that the setup succeeded.
struct Library {
    std::unique_ptr<quelto::bench::BenchLibrary> files;
    QString music;
    std::shared_ptr<quelto::storage::DatabasePool> pool;
    std::unique_ptr<quelto::Preferences> preferences;
    std::unique_ptr<WatchedFolderService> service;
    QString error;

    // Reads the running count that the triggers keep, so it works only once library() has created
    // their table. A failed read gives -1. Callers use the difference of two readings.
    qint64 trackWrites()
    {
        return pool
            ->read([](SQLite::Database& db) {
                return db.execAndGet("SELECT n FROM track_writes").getInt64();
            })
            .value_or(-1);
    }
};

Library& library()
{
    static Library lib = [] {
        Library l;
        l.files = quelto::bench::openBenchLibrary();
        if (!l.files->ready()) {
            l.error = l.files->error;
            return l;
        }
        l.pool = l.files->pool;
        l.music = l.files->dir.filePath(QStringLiteral("Music"));
        const QString base = l.files->dir.filePath(QStringLiteral("base.wav"));
        const QByteArray wav = wavBytes(0);
        // This file lies beside the Music folder, not in it, so the scan of Music meets only its
        // links.
        if (!writeFile(base, wav)) {
            l.error = QStringLiteral("cannot write the base file");
            return l;
        }
        std::vector<QString> paths;
        paths.reserve(static_cast<size_t>(gFileCount));
        for (int i = 0; i < gFileCount; ++i) {
            // File 12345 becomes "Album 0123/Track 045.wav": the quotient by 100 names the folder,
            // the remainder the track.
            const QString folder = QStringLiteral("%1/Album %2")
                                       .arg(l.music)
                                       .arg(i / kFilesPerFolder, 4, 10, QLatin1Char('0'));
            // The first file of each group of 100 creates the folder, including Music itself on
            // the first round, before anything is linked into it.
            if (i % kFilesPerFolder == 0) {
                QDir().mkpath(folder);
            }
            paths.push_back(QStringLiteral("%1/Track %2.wav")
                                .arg(folder)
                                .arg(i % kFilesPerFolder, 3, 10, QLatin1Char('0')));
            // Hard links share the data of one file, so the tree needs the space of a single WAV.
            // File systems limit the links to one file (ext4 to 65,000), so a large --files can
            // end here with an error.
            if (::link(QFile::encodeName(base).constData(),
                       QFile::encodeName(paths.back()).constData()) != 0) {
                l.error = QStringLiteral("cannot link %1").arg(paths.back());
                return l;
            }
        }

        const auto inserted = l.pool->write([&](SQLite::Database& db) {
            SQLite::Statement insert(
                db,
                "INSERT INTO tracks (id, file_path, file_size, file_hash, analysis_status, "
                "waveform_peaks, created_at, updated_at) VALUES (?, ?, ?, ?, 'completed', x'00', "
                "'2026-01-01T00:00:00Z', '2026-01-01T00:00:00Z')");
            for (size_t i = 0; i < paths.size(); ++i) {
                insert.bind(1, QStringLiteral("T%1").arg(i).toStdString());
                insert.bind(2, paths[i].toStdString());
                // Every link has the size of the base file, so one value is right for all rows.
                insert.bind(3, static_cast<int64_t>(wav.size()));
                // A made-up text that is unique for each row; it is not computed from the file,
                // whose bytes are the same for all.
                insert.bind(4, QStringLiteral("h%1").arg(i).toStdString());
                insert.exec();
                insert.reset();
            }
            // Created after the rows are inserted, so the count starts at 0 and leaves out the
            // setup's own inserts. SQLite fires such triggers per row: one UPDATE that touches
            // three tracks adds 3, even if no value changes.
            db.exec(
                "CREATE TABLE track_writes (n INTEGER NOT NULL); INSERT INTO track_writes VALUES "
                "(0);"
                "CREATE TRIGGER count_track_update AFTER UPDATE ON tracks BEGIN UPDATE "
                "track_writes SET n = n + 1; END;"
                "CREATE TRIGGER count_track_insert AFTER INSERT ON tracks BEGIN UPDATE "
                "track_writes SET n = n + 1; END;"
                "CREATE TRIGGER count_track_delete AFTER DELETE ON tracks BEGIN UPDATE "
                "track_writes SET n = n + 1; END;");
        });
        if (!inserted) {
            l.error = inserted.error().message;
            return l;
        }
        l.preferences =
            std::make_unique<quelto::Preferences>(l.files->dir.filePath(QStringLiteral("settings.json")));
        // The generated files are a tenth of a second long: take every audio file.
        l.preferences->setValue(QStringLiteral("quelto.import.minimumDuration"),
                                QStringLiteral("off"));
        l.service = std::make_unique<WatchedFolderService>(l.pool, l.preferences.get());
        if (const auto added = l.service->addFolder(l.music); !added) {
            l.error = added.error().message;
            return l;
        }
        (void)l.service->scan();  // warms the page cache and the database
        return l;
    }();
    return lib;
}

// The first call builds the library, outside the timed loops. SkipWithError does not leave the
// benchmark function, so callers must return when this gives false.
bool ready(benchmark::State& state)
{
    if (!library().error.isEmpty()) {
        state.SkipWithError(library().error.toStdString().c_str());
        return false;
    }
    return true;
}

void BM_RescanUnchangedLibrary(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    Library& lib = library();
    // Read after the setup's warming scan, so writes made by that scan are not counted.
    const qint64 writesBefore = lib.trackWrites();
    WatchScanPlan plan;
    for (auto _ : state) {
        plan = lib.service->scan();
    }
    // Looks at the plan of the last pass only, while the write count below covers all passes
    // together.
    if (!plan.newFilePaths.isEmpty() || !plan.missingTrackIds.empty() || plan.relinkedCount != 0) {
        state.SkipWithError("an unchanged library gave a plan with changes");
    }
    state.counters["files"] = gFileCount;
    state.counters["track_writes"] = static_cast<double>(lib.trackWrites() - writesBefore);
}
BENCHMARK(BM_RescanUnchangedLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RescanWithNewFiles(benchmark::State& state)
{
    if (!ready(state)) {
        return;
    }
    Library& lib = library();
    const QString fresh = lib.music + QStringLiteral("/New");
    QDir().mkpath(fresh);
    for (int i = 0; i < kNewFiles; ++i) {
        // Variants start at 1 because 0 is the content of the known files; each new file therefore
        // differs from those and from the other new ones.
        if (!writeFile(QStringLiteral("%1/new %2.wav").arg(fresh).arg(i), wavBytes(i + 1))) {
            state.SkipWithError("cannot write a new file");
            return;
        }
    }
    const qint64 writesBefore = lib.trackWrites();
    WatchScanPlan plan;
    for (auto _ : state) {
        plan = lib.service->scan();
    }
    // Nothing here adds the found files to the library, so each pass should report the same 1,000,
    // and the last plan is the one checked.
    if (plan.newFilePaths.size() != kNewFiles) {
        state.SkipWithError("the new files were not all found");
    }
    state.counters["files"] = gFileCount + kNewFiles;
    state.counters["new_files"] = static_cast<double>(plan.newFilePaths.size());
    state.counters["track_writes"] = static_cast<double>(lib.trackWrites() - writesBefore);
    // The tree is shared, so the new files are removed to leave only known ones for a benchmark
    // that runs afterwards.
    QDir(fresh).removeRecursively();
}
BENCHMARK(BM_RescanWithNewFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Takes --files=N out of the arguments before the benchmark library reads them.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--files=", 8) == 0) {
            const char* text = argv[i] + 8;
            int value = 0;
            const auto parsed = std::from_chars(text, text + std::strlen(text), value);
            // Rejects text without digits or a number too large for int, then anything left after
            // the digits, as in "50k", and last zero and negative numbers.
            if (parsed.ec != std::errc() || *parsed.ptr != '\0' || value < 1) {
                std::fprintf(stderr, "--files needs a positive whole number\n");
                return 1;
            }
            gFileCount = value;
        } else {
            // Keeps the rest in order, with the program name first, as the benchmark library
            // expects.
            arguments.push_back(argv[i]);
        }
    }
    return quelto::bench::runBenchmarksWithApplication(static_cast<int>(arguments.size()),
                                                       arguments.data());
}
