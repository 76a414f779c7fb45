#include "support/bench_library.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <QCoreApplication>

#include <SQLiteCpp/Database.h>

#include "storage/library_migrations.h"
#include "storage/migration_runner.h"

namespace quelto::bench {

using storage::Track;
using storage::TrackId;

std::unique_ptr<BenchLibrary> openBenchLibrary()
{
    auto library = std::make_unique<BenchLibrary>();
    if (!library->dir.isValid()) {
        library->error = QStringLiteral("cannot create a temporary folder");
        return library;
    }
    auto pool = storage::DatabasePool::open(library->dir.filePath(QStringLiteral("library.sqlite")));
    if (!pool) {
        library->error = pool.error().message;
        return library;
    }
    library->pool = *pool;
    storage::MigrationRunner runner;
    storage::registerLibraryMigrations(runner);
    if (const auto migrated = runner.migrate(*library->pool); !migrated) {
        library->error = migrated.error().message;
    }
    return library;
}

QString benchTrackId(int index)
{
    return QStringLiteral("T%1").arg(index, 5, 10, QLatin1Char('0'));
}

Track benchTrack(int index, const BenchTrackShape& shape)
{
    Track t;
    t.id = TrackId{benchTrackId(index)};
    t.filePath = QStringLiteral("/music/album %1/track %2.flac").arg(index / 12).arg(index);
    t.fileSize = 40'000'000 + index;
    t.fileHash = QStringLiteral("%1").arg(index, 16, 16, QLatin1Char('0'));
    t.title = QStringLiteral("Midnight Signal %1 (Someone Extended Remix)").arg(index);
    t.artist = QStringLiteral("Artist %1").arg(index % 300);
    t.album = QStringLiteral("Night Drive EP %1").arg(index / 12);
    t.label = QStringLiteral("Label %1").arg(index % std::max(shape.labelCount, 1));
    t.genre = QStringLiteral("House, Deep House");
    t.year = 2000 + index % 26;
    t.bpm = 120.0 + index % 10;
    t.musicalKey = QStringLiteral("Am");
    t.durationSeconds = 300.5;
    t.trackNumber = index % 12 + 1;
    t.notes = QStringLiteral("Send to the deep house list; check the low end.");
    t.analysisStatus = shape.status;
    t.mixType = QStringLiteral("Extended Remix");
    t.remixers = QStringLiteral("Someone");
    t.bandLow = 0.4;
    t.bandMid = 0.35;
    t.bandHigh = 0.25;
    t.lufsIntegrated = -8.5;
    t.truePeak = -0.3;
    if (shape.heavyColumns) {
        t.fileBookmark = QByteArray(600, 'b');
        t.waveformPeaks = QByteArray(1000, 'p');
        t.bandSpectrum = QStringLiteral("[1,2,3,4,5,6,7,8,9,10]");
    }
    t.createdAt = t.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
    return t;
}

std::vector<storage::Submission> benchSubmissions(int count, int trackCount)
{
    std::vector<storage::Submission> submissions;
    submissions.reserve(static_cast<size_t>(std::max(count, 0)));
    const int tracks = std::max(trackCount, 1);
    for (int i = 0; i < count; ++i) {
        storage::Submission s;
        s.id = storage::SubmissionId{QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'))};
        // Every eleventh track, wrapping round: repeats appear once count exceeds tracks / 11.
        s.trackId = storage::TrackId{benchTrackId(static_cast<int>((static_cast<qint64>(i) * 11) % tracks))};
        s.labelId = storage::LabelId{QStringLiteral("L%1").arg(i % 2000)};
        s.status = storage::SubmissionStatus::Submitted;
        s.createdAt = s.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
        submissions.push_back(s);
    }
    return submissions;
}

bool insertBenchTracks(BenchLibrary& library, int count, const BenchTrackShape& shape)
{
    if (!library.ready()) {
        return false;
    }
    const auto inserted = library.pool->write([&](SQLite::Database& db) -> Result<void> {
        for (int i = 0; i < count; ++i) {
            if (Result<void> row = benchTrack(i, shape).insert(db); !row) {
                return row;
            }
        }
        return {};
    });
    if (!inserted) {
        library.error = inserted.error().message;
        return false;
    }
    return true;
}

std::unique_ptr<BenchLibrary> generateBenchLibrary(int count, const BenchTrackShape& shape)
{
    std::unique_ptr<BenchLibrary> library = openBenchLibrary();
    insertBenchTracks(*library, count, shape);
    return library;
}

int runBenchmarksWithApplication(int argc, char** argv, const std::function<void()>& beforeQuit)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    if (beforeQuit) {
        beforeQuit();
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace quelto::bench
