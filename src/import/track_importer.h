#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "import/bookmark_resolver.h"
#include "import/track_metadata.h"
#include "platform/cancel_token.h"
#include "platform/result.h"

namespace SQLite {
class Database;
}

namespace quelto {
class Preferences;
}

namespace quelto::storage {
class DatabasePool;
struct Track;
}  // namespace quelto::storage

namespace quelto::import {

class MetadataReader;

// What importing one file did.
enum class FileImportOutcome {
    Duplicate,  // a live track has the same content: nothing was read or written
    Inserted,
    Revived,  // a track in Recently Deleted with the same content came back, id and all
    Updated,  // the live track at the same path was refreshed in place
};

// Turns one audio file into a row of `tracks`. The rules, in order:
//  1. a live track with the same content (partial hash and size) makes the file a duplicate;
//  2. a soft-deleted track with the same content is revived at the file's path, keeping its id,
//     rating, notes, play count, links, playlists, tags and analysis; one that was unreachable
//     is completed when it has its analysis and queued for analysis otherwise;
//  3. a live track at the same path is updated in place with the fresh tags and queued for
//     analysis again;
//  4. otherwise a new row is inserted with status pending.
// Each write is one transaction on the pool's writer, together with the label the track names
// (created when missing, its genres and tempo range widened); soft-deleted rows that hold the
// file's path go in the same transaction. A failure rolls all of it back and leaves the
// library, artwork files included, as it was.
//
// Blocking; holds no state between calls; use it from one thread at a time (the import
// service's worker).
class TrackImporter {
public:
    // `reader` and `preferences` must outlive the importer.
    TrackImporter(std::shared_ptr<storage::DatabasePool> pool, QString artworkFolder,
                  const MetadataReader& reader, const Preferences& preferences,
                  BookmarkResolver bookmarks = BookmarkResolver());

    // `probedDuration` stands in for a duration the tags do not give when the metadata cannot
    // be read at all. Fails with the hash's error, the bookmark's, or the database's. `cancel`
    // reaches the hash and the metadata read; once it fires the file is left as it is, nothing
    // written, and the call fails with the cancellation error.
    [[nodiscard]] Result<FileImportOutcome> importFile(const QString& path,
                                                       std::optional<double> probedDuration,
                                                       const CancelToken& cancel = {}) const;

    // The file's metadata; when it cannot be read, a value with only the fallback duration and
    // the file's size.
    TrackMetadata readMetadata(const QString& path, std::optional<double> fallbackDuration,
                               const CancelToken& cancel = {}) const;

private:
    struct Prepared;
    Result<FileImportOutcome> revive(const Prepared& file, storage::Track found) const;
    Result<FileImportOutcome> update(const Prepared& file, storage::Track found) const;
    Result<FileImportOutcome> insert(const Prepared& file) const;
    enum class WriteKind { Insert, Update };
    // One write transaction: purge of soft-deleted rows at the path, the row, its label.
    Result<void> writeRow(const Prepared& file, const storage::Track& row, WriteKind kind) const;

    std::shared_ptr<storage::DatabasePool> m_pool;
    QString m_artworkFolder;
    const MetadataReader& m_reader;
    const Preferences& m_preferences;
    BookmarkResolver m_bookmarks;
};

// Whether an artist text names the producer: one of its single names (split at ",", " & ",
// " feat. " and the like) folds (foldCase) like one of the artist profile's names. False without
// a profile, with an unreadable one, or with one that lists no names. Reads the profile on
// every call.
bool isOwnWorkArtist(const std::optional<QString>& artist, const Preferences& preferences);

// Removes the soft-deleted tracks at `path` (all but `keepId`) with their tag links and playlist
// entries; their submissions go by cascade. Returns their ids so the caller can remove their
// artwork once the transaction has committed. Runs in the caller's write transaction.
[[nodiscard]] Result<QStringList> purgeSoftDeletedTracks(SQLite::Database& db, const QString& path,
                                                         const std::optional<QString>& keepId);

}  // namespace quelto::import
