#pragma once

#include <array>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include "values/analysis_status.h"
#include "platform/parallel_chunks.h"
#include "platform/result.h"
#include "storage/record_ids.h"
#include "storage/record_io.h"

namespace SQLite {
class Database;
}

namespace quelto::storage {

class DatabasePool;
class ReadParts;

// Binds an analysis status as its stored text.
inline DbValue toDbValue(analysis::AnalysisStatus status)
{
    return analysis::analysisStatusText(status);
}

// One audio file of the library: one row of `tracks`, each field in the column of its
// snake-case name. A plain value, copied freely between threads.
//
// Light and heavy: library lists select listColumns(), which leaves out the three heavy
// columns (file_bookmark, waveform_peaks, band_spectrum); their tracks carry those fields
// absent whatever the row holds. Code that needs them asks with loadBookmark() or the
// fetchHeavyColumns() family. Writing a light track whole would store NULL in the three.
struct Track {
    static constexpr const char* kTable = "tracks";

    TrackId id;
    QString filePath;
    std::optional<QByteArray> fileBookmark;      // heavy
    std::optional<qint64> fileSize;
    std::optional<QString> fileHash;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> label;
    std::optional<QString> genre;                // may list several, comma-separated
    std::optional<qint64> year;
    std::optional<double> bpm;
    std::optional<QString> musicalKey;
    std::optional<double> durationSeconds;
    std::optional<qint64> trackNumber;
    std::optional<QString> artworkPath;          // relative to the library folder
    qint64 starRating = 0;
    std::optional<QString> notes;
    qint64 playCount = 0;
    std::optional<QString> lastPlayedAt;
    analysis::AnalysisStatus analysisStatus = analysis::AnalysisStatus::Pending;
    qint64 analysisAttempts = 0;
    bool isOwnWork = false;
    std::optional<QString> mixType;
    std::optional<QString> remixers;             // names joined with ", "
    std::optional<QByteArray> waveformPeaks;     // heavy; one byte per peak
    std::optional<double> bandLow;
    std::optional<double> bandMid;
    std::optional<double> bandHigh;
    std::optional<double> devLow;
    std::optional<double> devMid;
    std::optional<double> devHigh;
    std::optional<QString> bandSpectrum;         // heavy; JSON array of 10 numbers
    std::optional<QString> storeId;
    std::optional<QString> soundcloudURL;
    std::optional<QString> spotifyURL;
    std::optional<QString> bandcampURL;
    std::optional<QString> beatportURL;
    std::optional<QString> youtubeURL;
    std::optional<QString> appleMusicURL;
    std::optional<QString> otherURL;
    std::optional<double> lufsIntegrated;
    std::optional<double> lufsRange;
    std::optional<double> truePeak;
    std::optional<double> crestFactor;
    std::optional<double> rmsLevel;
    std::optional<QString> analysisFailureReason;
    std::optional<QString> analysisFailedAt;
    QString createdAt;
    QString updatedAt;
    std::optional<QString> deletedAt;            // set while in Recently Deleted

    // --- row mapping ---

    // All 51 columns in field order (the order encode() writes).
    static const QStringList& columns();
    // The 48 light columns that list loads select, links before bands.
    static const QStringList& listColumns();
    // listColumns() joined with ", ", ready for a SELECT list.
    static const QString& listColumnsSql();

    std::vector<DbValue> encode() const;
    // A digest of every field (those encode() writes): equal tracks give equal digests, and a
    // track changed in any field almost surely another. Never 0. Deterministic within a process.
    quint64 contentHash() const;
    static Track decode(RowDecoder& row);
    // decode() into a default-constructed track, so that list loads fill their vector in place.
    static void decodeInto(RowDecoder& row, Track& track);

    // A plain INSERT of all 51 columns.
    [[nodiscard]] Result<void> insert(SQLite::Database& db) const;

    // --- fetches; `db` is a connection inside the caller's read or write ---

    // Every row, light columns only, in no particular order.
    [[nodiscard]] static Result<std::vector<Track>> fetchAllLight(SQLite::Database& db);
    // The light rows matching `condition`, in the order of `orderBy` (both constant SQL of the
    // caller's, e.g. "deleted_at IS NULL" and "created_at ASC"); the same rows in the same
    // order as "SELECT <light columns> FROM tracks WHERE condition ORDER BY orderBy". Run it
    // inside a read or write, so that its statements see one state of the table.
    //
    // With `parts` (the ReadParts of the read that `db` belongs to), a list of at least twice
    // `minRowsPerPart` rows is read in up to kMostReadParts parts of equal row counts, on
    // several connections at the same time. Each part's rows must be exactly its keys, else
    // the list is read again on `db` alone: that catches rows that another program added or
    // removed between the parts' snapshots (ReadParts keeps out this process's own writes);
    // values it changed in kept rows meanwhile may show as of a moment later.
    static constexpr int kMostReadParts = 4;
    static constexpr size_t kMinRowsPerPart = kMinChunkRows;
    [[nodiscard]] static Result<std::vector<Track>> fetchLightOrdered(SQLite::Database& db,
                                                                      const QString& condition,
                                                                      const QString& orderBy,
                                                                      ReadParts* parts = nullptr,
                                                                      size_t minRowsPerPart = kMinRowsPerPart);
    // The light rows of `ids` (chunked, at most 500 per statement), in no particular order;
    // ids without a row are left out.
    // The same rows as fetchLightOrdered, each handed to `visit` with its place in the order
    // (0 for the first) instead of being kept; `counted` gets the number of rows first. With
    // parts, visits of different places come from several threads at the same time. nullopt
    // (rows may have been visited) when the parts' reads did not see the same rows: another
    // program wrote meanwhile, and fetchLightOrdered reads them again.
    [[nodiscard]] static Result<std::optional<std::size_t>> visitLightOrdered(
        SQLite::Database& db, const QString& condition, const QString& orderBy, ReadParts* parts,
        const std::function<void(std::size_t count)>& counted,
        const std::function<void(std::size_t place, Track&& track)>& visit,
        size_t minRowsPerPart = kMinRowsPerPart);
    [[nodiscard]] static Result<std::vector<Track>> fetchLightByIds(SQLite::Database& db,
                                                                    const std::vector<TrackId>& ids);
    // The complete row (heavy columns included), or nullopt when there is none.
    [[nodiscard]] static Result<std::optional<Track>> fetchComplete(SQLite::Database& db, const TrackId& id);
    // The complete rows of `ids` in the order given, one primary-key lookup per id; ids without
    // a row are skipped, a repeated id gives its track again. An empty list reads nothing.
    [[nodiscard]] static Result<std::vector<Track>> fetchCompleteBatch(SQLite::Database& db,
                                                                       const std::vector<TrackId>& ids);

    // The stored bookmark bytes, or nullopt when there is no row or the column is NULL.
    [[nodiscard]] static Result<std::optional<QByteArray>> fetchBookmark(SQLite::Database& db, const TrackId& id);

    // --- operations on the pool, for callers that only want the value ---

    // The stored bookmark of a track, read synchronously on a reader; nullopt when there is no
    // row, the column is NULL or the read fails (logged on the bookmarks logger). Light tracks
    // need this before resolving their file.
    static std::optional<QByteArray> loadBookmark(DatabasePool& pool, const TrackId& id);
    // The complete track on a reader thread; nullopt when there is none. A failure is logged
    // (stage "track_fetch_heavy") and gives nullopt. The continuation runs on the pool's thread:
    // deliver it with QFuture::then(context, ...).
    static QFuture<std::optional<Track>> fetchHeavyColumns(DatabasePool& pool, const TrackId& id);
    // fetchCompleteBatch in one read on a reader thread. A failure is logged (stage
    // "track_fetch_heavy_batch") and gives an empty list, never a part.
    static QFuture<std::vector<Track>> fetchHeavyColumnsBatch(DatabasePool& pool, const std::vector<TrackId>& ids);

    // --- status changes ---

    // The file of a track that was unreachable has just been read again (re-imported from
    // Recently Deleted, relinked): it is completed when it has its analysis (waveform peaks),
    // else queued for analysis (pending, no attempt counted), and the failure that said the file
    // was missing is cleared. A track of any other status keeps status, attempts and failure.
    // Needs the complete row: a light track carries no peaks. The watched-folder scan's
    // found-again and relink statements follow the same rule in SQL.
    void markFileFoundAgain();
    // Queued for analysis afresh (asked for again, or its file now holds other content than
    // was measured): pending, no attempt counted, no failure. The figures stay until a run
    // replaces them.
    void queueForAnalysis();

    // --- derived values ---

    // The 10 band values of bandSpectrum, or nullopt unless it is a JSON array of exactly
    // 10 numbers.
    std::optional<std::array<double, 10>> bandSpectrumValues() const;

    QString titleSortKey() const { return title.value_or(QString()); }
    QString artistSortKey() const { return artist.value_or(QString()); }
    QString albumSortKey() const { return album.value_or(QString()); }
    QString labelSortKey() const { return label.value_or(QString()); }
    QString genreSortKey() const { return genre.value_or(QString()); }
    QString musicalKeySortKey() const { return musicalKey.value_or(QString()); }
    QString mixTypeSortKey() const { return mixType.value_or(QString()); }
    qint64 yearSortKey() const { return year.value_or(0); }
    double bpmSortKey() const { return bpm.value_or(0.0); }
    double durationSortKey() const { return durationSeconds.value_or(0.0); }
    qint64 starRatingSortKey() const { return starRating; }
    // Unmeasured tracks sort below every measured one.
    static constexpr double kUnmeasuredLoudness = -1000.0;
    double lufsIntegratedSortKey() const { return lufsIntegrated.value_or(kUnmeasuredLoudness); }
    double lufsRangeSortKey() const { return lufsRange.value_or(kUnmeasuredLoudness); }
    double rmsLevelSortKey() const { return rmsLevel.value_or(kUnmeasuredLoudness); }
    double crestFactorSortKey() const { return crestFactor.value_or(kUnmeasuredLoudness); }

    // "08A" for a key whose Camelot code is 8A, so that codes sort by number then letter;
    // empty when the key has no code.
    QString camelotSortKey() const;
    // "128" for 128.0, "127.5" for 127.5, "–" when absent or not a finite number.
    QString bpmText() const;
    // "3:05" for 185 s (minutes may exceed 59), "–" when absent or not above zero.
    QString durationText() const;
    // The file name's extension upper-cased ("FLAC"), empty when there is none.
    QString fileType() const;
};

// Splits a comma list ("House, Deep House,, Techno") into trimmed, non-empty items in order,
// duplicates kept; absent text gives an empty list.
QStringList splitCommaList(const std::optional<QString>& text);

}  // namespace quelto::storage
