/*
 * Fills a temporary SQLite library with generated tracks, labels, submissions and tags whose
 * values depend only on their index and the requested shape, so repeated runs measure the same
 * data. openBenchLibrary comes first and gives a migrated library; the insert functions then fill
 * it through writeRows, which keeps a failure in the library's error and refuses writes after it.
 * Rows of different tables fit together because their ids are built from the same index-derived
 * text.
 */
#include "support/bench_library.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <map>
#include <mutex>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "labels/label_record.h"
#include "storage/library_migrations.h"
#include "storage/migration_runner.h"
#include "storage/sql_helpers.h"

namespace quelto::bench {

using storage::Track;
using storage::TrackId;

// The library comes back even on failure, so the caller tests ready(). A failed migration leaves
// the pool set, and only the error text marks the library as unusable.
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

namespace {

// A well-mixed 32-bit hash of an index, so that generated values look random but repeat.
quint32 mixIndex(quint32 x)
{
    // Each step can be undone (xor with a shifted copy, multiplying by an odd number), so two
    // different indexes never share a hash. Zero maps to zero.
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

// Cumulative shares of `count` labels weighted 1 / (k + 2.5).
const std::vector<double>& skewedShares(int count)
{
    // A table is filled once per count and not changed afterwards, and map nodes stay in place
    // when others are added, so the returned reference stays good after the lock is released.
    static std::mutex mutex;
    static std::map<int, std::vector<double>> tables;
    std::lock_guard lock(mutex);
    std::vector<double>& table = tables[count];
    if (table.empty()) {
        double total = 0;
        for (int k = 0; k < count; ++k) {
            total += 1.0 / (k + 2.5);
            table.push_back(total);
        }
        // Dividing by the total makes the last share exactly 1. Two labels: weights 0.4 and 0.286
        // sum to 0.686, giving shares 0.583 and 1.
        for (double& share : table) {
            share /= total;
        }
    }
    return table;
}

// Ten falling weights (10 down to 1), each scaled by a hashed factor from 0.6 to just under 1.4,
// then divided by their sum so that they add up to one. Each index has ten hash inputs of its own,
// index * 10 to index * 10 + 9.
QString variedSpectrum(int index)
{
    double values[10];
    double total = 0;
    for (int b = 0; b < 10; ++b) {
        values[b] = (10 - b) * (0.6 + (mixIndex(quint32(index * 10 + b)) % 1000) / 1250.0);
        total += values[b];
    }
    QStringList parts;
    for (double v : values) {
        parts << QString::number(v / total, 'g', 12);
    }
    return u'[' + parts.join(u',') + u']';
}

}  // namespace

int benchLabelIndex(int index, const BenchTrackShape& shape)
{
    // At least one label, so that the modulo below never divides by zero; a labelCount of 0 puts
    // every track on label 0.
    const int count = std::max(shape.labelCount, 1);
    if (!shape.skewedLabels) {
        return index % count;
    }
    const std::vector<double>& shares = skewedShares(count);
    // The half keeps u strictly between 0 and 1, so lower_bound always finds an entry, the last
    // share being 1. With two labels, u = 0.5 gives label 0 (share 0.583) and u = 0.7 gives label
    // 1.
    const double u = (mixIndex(quint32(index)) + 0.5) / 4294967296.0;
    return int(std::lower_bound(shares.begin(), shares.end(), u) - shares.begin());
}

QString benchLabelName(int labelIndex) { return QStringLiteral("Label %1").arg(labelIndex); }

QString benchTrackId(int index)
{
    // Five digits is a minimum width: text order follows number order up to T99999.
    return QStringLiteral("T%1").arg(index, 5, 10, QLatin1Char('0'));
}

Track benchTrack(int index, const BenchTrackShape& shape)
{
    Track t;
    t.id = TrackId{benchTrackId(index)};
    // Twelve tracks share an album: index 25 is on album 2 as track number 2.
    t.filePath = QStringLiteral("/music/album %1/track %2.flac").arg(index / 12).arg(index);
    t.fileSize = 40'000'000 + index;
    t.fileHash = QStringLiteral("%1").arg(index, 16, 16, QLatin1Char('0'));
    t.title = QStringLiteral("Midnight Signal %1 (Someone Extended Remix)").arg(index);
    t.artist = QStringLiteral("Artist %1").arg(index % std::max(shape.artistCount, 1));
    t.album = QStringLiteral("Night Drive EP %1").arg(index / 12);
    t.label = benchLabelName(benchLabelIndex(index, shape));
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
    // Varied loudness runs from -6.00 down to -13.99 in steps of 0.01.
    t.lufsIntegrated = shape.variedSpectra ? -6.0 - (mixIndex(quint32(index)) % 800) / 100.0 : -8.5;
    t.truePeak = -0.3;
    if (shape.heavyColumns) {
        t.fileBookmark = QByteArray(600, 'b');
        t.waveformPeaks = QByteArray(1000, 'p');
        // The xor gives a hash separate from the one behind the skewed label and the loudness, so
        // having a spectrum is not tied to either. At 80 percent, remainders 0 to 79 get one.
        if (int(mixIndex(quint32(index) ^ 0x5bd1e995U) % 100) < shape.spectrumPercent) {
            t.bandSpectrum = shape.variedSpectra ? variedSpectrum(index)
                                                 : QStringLiteral("[1,2,3,4,5,6,7,8,9,10]");
        }
    }
    t.createdAt = t.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
    return t;
}

std::vector<Track> benchListTracks(int count, bool ownWork, QStringList* ids)
{
    BenchTrackShape shape;
    shape.heavyColumns = false;
    std::vector<Track> tracks;
    tracks.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        tracks.push_back(benchTrack(i, shape));
        tracks.back().isOwnWork = ownWork;
        // Ids are appended, so whatever the caller's list already holds stays in front.
        if (ids) {
            ids->append(tracks.back().id.value);
        }
    }
    return tracks;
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
        // Labels repeat after 2,000: submission 2005 names L5, so larger counts need no labels
        // beyond L1999.
        s.labelId = storage::LabelId{QStringLiteral("L%1").arg(i % 2000)};
        s.status = storage::SubmissionStatus::Submitted;
        s.createdAt = s.updatedAt = QStringLiteral("2026-01-01T00:00:00Z");
        submissions.push_back(s);
    }
    return submissions;
}

namespace {

// Runs `rows` as one write on the library; false, with the library's error set, when it fails.
bool writeRows(BenchLibrary& library, const std::function<Result<void>(SQLite::Database&)>& rows)
{
    // An earlier failure leaves its error in place and makes this return at once, so the first
    // message survives later calls.
    if (!library.ready()) {
        return false;
    }
    const auto written = library.pool->write(rows);
    if (!written) {
        library.error = written.error().message;
        return false;
    }
    return true;
}

}  // namespace

bool insertBenchTracks(BenchLibrary& library, int count, const BenchTrackShape& shape)
{
    return writeRows(library, [&](SQLite::Database& db) -> Result<void> {
        for (int i = 0; i < count; ++i) {
            if (Result<void> row = benchTrack(i, shape).insert(db); !row) {
                return row;
            }
        }
        return {};
    });
}

bool insertBenchLabels(BenchLibrary& library, int count)
{
    return writeRows(library, [count](SQLite::Database& db) -> Result<void> {
        for (int k = 0; k < count; ++k) {
            auto label = labels::Label::autoCreatedNamed(benchLabelName(k), QStringLiteral("2026-01-01T00:00:00Z"));
            label.id = storage::LabelId{QStringLiteral("L%1").arg(k)};
            if (auto row = label.insert(db); !row) {
                return row;
            }
        }
        return {};
    });
}

bool insertBenchSubmissions(BenchLibrary& library, int count, int trackCount)
{
    return writeRows(library, [&](SQLite::Database& db) -> Result<void> {
        for (const storage::Submission& submission : benchSubmissions(count, trackCount)) {
            if (Result<void> row = submission.insert(db); !row) {
                return row;
            }
        }
        return {};
    });
}

bool insertBenchTags(BenchLibrary& library, int count, int trackCount)
{
    // Without tags the modulo in the link loop would divide by zero; there is nothing to insert,
    // so the answer is only whether the library is usable.
    if (count <= 0) {
        return library.ready();
    }
    return writeRows(library, [&](SQLite::Database& db) -> Result<void> {
        // A failing statement throws; the pool turns that into its error.
        SQLite::Statement tag(db, "INSERT INTO tags (id, name, created_at) VALUES (?, ?, ?)");
        for (int k = 0; k < count; ++k) {
            storage::bindText(tag, 1, QStringLiteral("G%1").arg(k));
            storage::bindText(tag, 2, QStringLiteral("Tag %1").arg(k));
            storage::bindText(tag, 3, QStringLiteral("2026-01-01T00:00:00Z"));
            tag.exec();
            tag.reset();
        }
        SQLite::Statement link(db, "INSERT INTO track_tags (track_id, tag_id) VALUES (?, ?)");
        // With 5 tags, tracks 0, 3, 6 and 9 get G0, G3, G1 and G4. When the count is a multiple of
        // 3, only every third tag is used.
        for (int i = 0; i < trackCount; i += 3) {
            storage::bindText(link, 1, benchTrackId(i));
            storage::bindText(link, 2, QStringLiteral("G%1").arg(i % count));
            link.exec();
            link.reset();
        }
        return {};
    });
}

std::unique_ptr<BenchLibrary> generateBenchLibrary(int count, const BenchTrackShape& shape)
{
    std::unique_ptr<BenchLibrary> library = openBenchLibrary();
    // The result can be dropped: a failure is in the library's error, and an error from opening is
    // kept because nothing is written then.
    insertBenchTracks(*library, count, shape);
    return library;
}

int runBenchmarksWithApplication(int argc, char** argv, const std::function<void()>& beforeQuit)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the flags it knows; anything left ends the run before a benchmark
    // starts, and beforeQuit is not called.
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
