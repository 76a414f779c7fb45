/*
 * Takes one audio file from its path to a database row. importFile() hashes the file and asks the
 * database whether the content is known; only a file that is not a duplicate has its tags read and
 * its bookmark made. The results are gathered in one Prepared value, which revive(), update() or
 * insert() turns into a complete Track. Those three end in writeRow(), where the purge, the row
 * and its label share one write transaction. Artwork files lie outside that transaction, so new
 * ones are committed and purged ones deleted after it has succeeded.
 */
#include "import/track_importer.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFileInfo>

#include "platform/logger.h"
#include "import/import_texts.h"
#include "import/media_file_info.h"
#include "import/metadata_reader.h"
#include "import/partial_hash.h"
#include "import/pending_artwork.h"
#include "import/refreshed_tags.h"
#include "labels/label_enrichment.h"
#include "storage/row_writers.h"
#include "platform/preferences.h"
#include "platform/values.h"
#include "settings/artist_profile.h"
#include "storage/database_manager.h"
#include "storage/database_pool.h"
#include "storage/sql_helpers.h"
#include "storage/track_record.h"

namespace quelto::import {

using storage::DbValue;
using storage::Track;

namespace {

// Same content: the same partial hash and, where both sizes are known, the same size (files of
// equal hash may still differ between the two hashed windows).
constexpr const char* kSameContent =
    "file_hash = ?1 AND (?2 IS NULL OR file_size IS NULL OR file_size = ?2)";

// The condition has numbered parameters, ?1 for the hash and ?2 for the size, so ?2 is bound once
// though it occurs twice. A size missing on either side counts as a match: with equal hashes, 500
// against NULL is a duplicate, 500 against 600 is not.
QString liveDuplicateSql()
{
    return QStringLiteral("SELECT EXISTS (SELECT 1 FROM tracks WHERE %1 AND deleted_at IS NULL)")
        .arg(QLatin1String(kSameContent));
}

QString revivableSql()
{
    return QStringLiteral("SELECT * FROM tracks WHERE %1 AND deleted_at IS NOT NULL LIMIT 1")
        .arg(QLatin1String(kSameContent));
}

// Matches the path whatever the content is. importFile() asks it only after both content lookups
// came back empty, so a hit means a known path whose stored hash and size do not match the file's.
const QString kLiveAtPathSql =
    QStringLiteral("SELECT * FROM tracks WHERE file_path = ? AND deleted_at IS NULL LIMIT 1");

std::optional<Track> firstOf(std::vector<Track> rows)
{
    return rows.empty() ? std::nullopt : std::optional<Track>(std::move(rows.front()));
}

// The label the track names: created when missing, then its genres and tempo range widened.
Result<void> enrichLabel(SQLite::Database& db, const Track& row, const QString& now)
{
    // The label has to exist before its genres and tempo range can be widened. An error from one
    // of these steps fails writeRow()'s transaction, so the row is not kept without its label.
    if (Result<bool> created = labels::createLabelForTrackIfMissing(row, now, db); !created) {
        return fail(created.error());
    }
    if (Result<void> merged = labels::mergeTrackGenreIntoLabel(row, db); !merged) {
        return merged;
    }
    return labels::widenLabelTempoRange(row, db);
}

// The fields a revived or inserted row takes from the file as read.
void takeMetadata(Track& row, const TrackMetadata& m)
{
    // Plain assignment: a tag the file does not have empties the field in the row. A caller that
    // wants an old value back must save it first, as revive() does with the BPM. Size and artwork
    // are not set here.
    row.title = m.title;
    row.artist = m.artist;
    row.album = m.album;
    row.label = m.label;
    row.genre = m.genre;
    row.year = m.year;
    row.bpm = m.bpm;
    row.musicalKey = m.musicalKey;
    row.trackNumber = m.trackNumber;
    row.durationSeconds = m.durationSeconds;
    row.mixType = m.mixType;
    row.remixers = m.remixers;
    row.storeId = m.storeId;
}

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

// Filled completely by importFile() before a write path is chosen, then passed on as const. `now`
// is a single timestamp, so a new row's createdAt and updatedAt and the label step agree.
struct TrackImporter::Prepared {
    QString path;
    FileFingerprint fingerprint;
    TrackMetadata metadata;
    QByteArray bookmark;
    QString now;
    bool ownWork = false;

    // The size from the metadata wins, and the hash's own size fills in when there is none. The
    // content lookup uses the hash's size alone, because the metadata is not read yet at that
    // point.
    std::optional<qint64> fileSize() const
    {
        return metadata.fileSize ? metadata.fileSize : fingerprint.size;
    }
};

TrackImporter::TrackImporter(std::shared_ptr<storage::DatabasePool> pool, QString artworkFolder,
                             const MetadataReader& reader, const Preferences& preferences,
                             BookmarkResolver bookmarks)
    : m_pool(std::move(pool)),
      m_artworkFolder(std::move(artworkFolder)),
      m_reader(reader),
      m_preferences(preferences),
      m_bookmarks(std::move(bookmarks))
{
}

Result<FileImportOutcome> TrackImporter::importFile(const QString& path,
                                                    std::optional<double> probedDuration,
                                                    const CancelToken& cancel) const
{
    Result<FileFingerprint> fingerprint = partialFileHash(path, cancel);
    if (!fingerprint) {
        return fail(fingerprint.error());
    }
    const std::vector<DbValue> sameContent{fingerprint->hash,
                                           storage::toDbValue(fingerprint->size)};

    struct Known {
        bool duplicate = false;
        std::optional<Track> revivable;
    };
    // Both lookups run in one read call, and the second only when the first found no live copy, so
    // a live track takes precedence over one in Recently Deleted.
    Result<Known> known = m_pool->read([&](SQLite::Database& db) -> Result<Known> {
        Known result;
        Result<void> counted = storage::catchDatabaseErrors([&] {
            SQLite::Statement statement(db, liveDuplicateSql().toStdString());
            storage::bindValues(statement, sameContent);
            // SELECT EXISTS gives exactly one row holding 0 or 1, so the column can be read
            // without testing whether a row came back.
            statement.executeStep();
            result.duplicate = statement.getColumn(0).getInt() != 0;
        });
        if (!counted) {
            return fail(counted.error());
        }
        if (result.duplicate) {
            return result;
        }
        Result<std::vector<Track>> revivable =
            storage::queryRecords<Track>(db, revivableSql(), sameContent);
        if (!revivable) {
            return fail(revivable.error());
        }
        result.revivable = firstOf(std::move(*revivable));
        return result;
    });
    if (!known) {
        return fail(known.error());
    }
    if (known->duplicate) {
        return FileImportOutcome::Duplicate;
    }

    Prepared file;
    file.path = path;
    file.fingerprint = *fingerprint;
    file.metadata = readMetadata(path, probedDuration, cancel);
    // A read cut short by the cancel gave only fallback values: they are not written.
    if (cancel.isCancelled()) {
        return fail(cancellationError());
    }
    Result<QByteArray, BookmarkError> bookmark = m_bookmarks.makeBookmark(path);
    if (!bookmark) {
        return fail(bookmark.error().toError());
    }
    file.bookmark = *bookmark;
    file.now = isoNow();
    file.ownWork = isOwnWorkArtist(file.metadata.artist, m_preferences);

    if (known->revivable) {
        return revive(file, std::move(*known->revivable));
    }
    Result<std::vector<Track>> live = m_pool->read([&](SQLite::Database& db) {
        return storage::queryRecords<Track>(db, kLiveAtPathSql, {path});
    });
    if (!live) {
        return fail(live.error());
    }
    if (std::optional<Track> found = firstOf(std::move(*live))) {
        return update(file, std::move(*found));
    }
    return insert(file);
}

Result<FileImportOutcome> TrackImporter::revive(const Prepared& file, Track found) const
{
    PendingArtwork artwork(file.metadata.artworkJPEGData, found.id.value, m_artworkFolder);
    Track row = std::move(found);
    row.filePath = file.path;
    row.fileBookmark = file.bookmark;
    row.fileSize = file.fileSize();
    // The row keeps its analysis, and with it a BPM the detector found: the detector only
    // fills a missing BPM, so one dropped here would never come back. The file's own BPM wins.
    const std::optional<double> storedBpm = row.bpm;
    takeMetadata(row, file.metadata);
    if (!row.bpm) {
        row.bpm = storedBpm;
    }
    row.artworkPath = artwork.storedPath(row.artworkPath);
    row.isOwnWork = file.ownWork;
    // Its file was just read: a track that went to Recently Deleted as unreachable comes back
    // reachable. Every other status stays as it was.
    row.markFileFoundAgain();
    row.updatedAt = file.now;
    // With this cleared the row counts as live again. Its hash is not assigned, as the lookup
    // found the row by that very hash.
    row.deletedAt.reset();

    if (Result<void> written = writeRow(file, row, WriteKind::Update); !written) {
        return fail(written.error());
    }
    artwork.commit();
    Logger::imports().info(
        texts::kLogResurrected.toString().arg(row.id.value, fileName(file.path)));
    return FileImportOutcome::Revived;
}

Result<FileImportOutcome> TrackImporter::update(const Prepared& file, Track found) const
{
    const QFileInfo info(file.path);
    // Besides both sets of tags, the merge gets the file's name without its last suffix and the
    // name of its folder: for "/music/Set A/Intro.v2.mp3" these are "Intro.v2" and "Set A".
    const ReplaceTags merged =
        mergeRefreshedTags(ReplaceTags::from(file.metadata), ReplaceTags::from(found),
                           info.completeBaseName(), info.dir().dirName());
    // A flag that differs from what the profile says of the stored artist was set by hand.
    const bool setByHand = found.isOwnWork != isOwnWorkArtist(found.artist, m_preferences);
    // A flag set by hand survives the refresh. If the stored artist matches the profile but the
    // flag is false, the two differ and false is kept; if they agree, the merged artist decides
    // and the flag may change.
    const bool ownWork =
        setByHand ? found.isOwnWork : isOwnWorkArtist(merged.artist, m_preferences);

    PendingArtwork artwork(file.metadata.artworkJPEGData, found.id.value, m_artworkFolder);
    Track row = std::move(found);
    merged.applyTo(row);
    row.fileBookmark = file.bookmark;
    row.fileSize = file.fileSize();
    row.fileHash = file.fingerprint.hash;
    row.durationSeconds = file.metadata.durationSeconds;
    row.artworkPath = artwork.storedPath(row.artworkPath);
    // The stored analysis belongs to the earlier content: had hash and size still matched, the
    // file would have been a duplicate and not come here.
    row.queueForAnalysis();
    row.isOwnWork = ownWork;
    row.updatedAt = file.now;

    if (Result<void> written = writeRow(file, row, WriteKind::Update); !written) {
        return fail(written.error());
    }
    artwork.commit();
    Logger::imports().info(
        texts::kLogUpdatedInPlace.toString().arg(row.id.value, fileName(file.path)));
    return FileImportOutcome::Updated;
}

Result<FileImportOutcome> TrackImporter::insert(const Prepared& file) const
{
    Track row;
    row.id = storage::TrackId{newUuid()};
    PendingArtwork artwork(file.metadata.artworkJPEGData, row.id.value, m_artworkFolder);
    row.filePath = file.path;
    row.fileBookmark = file.bookmark;
    row.fileSize = file.fileSize();
    row.fileHash = file.fingerprint.hash;
    takeMetadata(row, file.metadata);
    row.artworkPath = artwork.storedPath(std::nullopt);
    row.analysisStatus = analysis::AnalysisStatus::Pending;
    row.isOwnWork = file.ownWork;
    row.createdAt = file.now;
    row.updatedAt = file.now;

    if (Result<void> written = writeRow(file, row, WriteKind::Insert); !written) {
        return fail(written.error());
    }
    artwork.commit();
    return FileImportOutcome::Inserted;
}

Result<void> TrackImporter::writeRow(const Prepared& file, const Track& row, WriteKind kind) const
{
    // Soft-deleted rows holding this path (but the row itself) go in the same transaction, so a
    // failed write leaves them, and their artwork, where they were.
    const std::optional<QString> keep =
        kind == WriteKind::Update ? std::optional<QString>(row.id.value) : std::nullopt;
    Result<QStringList> purged = m_pool->write([&](SQLite::Database& db) -> Result<QStringList> {
        // The purge comes before the write and would take a track being revived at its old path,
        // which is still soft-deleted in the database; `keep` prevents that. An insert passes no
        // id, since its row does not exist yet.
        Result<QStringList> ids = purgeSoftDeletedTracks(db, file.path, keep);
        if (!ids) {
            return ids;
        }
        Result<void> written =
            kind == WriteKind::Insert ? row.insert(db) : library::persistExistingColumns(db, row);
        if (!written) {
            return fail(written.error());
        }
        if (Result<void> enriched = enrichLabel(db, row, file.now); !enriched) {
            return fail(enriched.error());
        }
        return ids;
    });
    if (!purged) {
        return fail(purged.error());
    }
    // Deleted files cannot be rolled back, so this waits until the transaction has gone through.
    // The ids are handed out of the lambda for this step.
    storage::DatabaseManager::deleteArtworkFiles(*purged, m_artworkFolder);
    return {};
}

TrackMetadata TrackImporter::readMetadata(const QString& path,
                                          std::optional<double> fallbackDuration,
                                          const CancelToken& cancel) const
{
    // A failed read is not an error for the import: it goes on with the fallback value, in which
    // the title, artist and other tags are empty.
    if (Result<TrackMetadata> read = m_reader.extract(path, cancel)) {
        return std::move(*read);
    }
    TrackMetadata fallback;
    fallback.durationSeconds = fallbackDuration;
    fallback.fileSize = fileSizeOf(path);
    return fallback;
}

bool isOwnWorkArtist(const std::optional<QString>& artist, const Preferences& preferences)
{
    if (settings::splitArtistNames(artist).isEmpty()) {
        return false;
    }
    const std::optional<settings::ArtistProfile> profile =
        settings::storedArtistProfile(preferences);
    if (!profile || profile->artistNames.isEmpty()) {
        return false;
    }
    return settings::artistMatchesProfile(artist, settings::foldedProfileNames(*profile));
}

Result<QStringList> purgeSoftDeletedTracks(SQLite::Database& db, const QString& path,
                                           const std::optional<QString>& keepId)
{
    QStringList ids;
    Result<void> run = storage::catchDatabaseErrors([&] {
        std::string sql = "SELECT id FROM tracks WHERE file_path = ? AND deleted_at IS NOT NULL";
        // In SQL `id != NULL` is never true, so binding a missing id would find no rows. The
        // condition is therefore added only when there is an id to keep.
        if (keepId) {
            sql += " AND id != ?";
        }
        SQLite::Statement select(db, sql);
        storage::bindText(select, 1, path);
        if (keepId) {
            storage::bindText(select, 2, *keepId);
        }
        while (select.executeStep()) {
            ids << storage::text(select.getColumn(0));
        }
        if (ids.isEmpty()) {
            return;
        }
        // The link rows go before the tracks they point to, so no step leaves a link to a track
        // that is gone.
        storage::execForIdChunks(db, "DELETE FROM track_tags WHERE track_id IN ({ids})", ids);
        storage::execForIdChunks(db, "DELETE FROM playlist_tracks WHERE track_id IN ({ids})", ids);
        storage::execForIdChunks(db, "DELETE FROM tracks WHERE id IN ({ids})", ids);
    });
    if (!run) {
        return fail(run.error());
    }
    return ids;
}

}  // namespace quelto::import
