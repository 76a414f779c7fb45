#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/result.h"
#include "storage/record_ids.h"
#include "watch/watch_folder_logic.h"

namespace SQLite {
class Database;
}

namespace quelto::watch {

using WatchedFolderId = storage::RecordId<struct WatchedFolderIdKind>;

// One enabled row of watched_folders.
struct StoredFolder {
    WatchedFolderId id;
    QByteArray bookmark;
    QString displayPath;
    std::optional<QString> lastScannedAt;

    bool operator==(const StoredFolder&) const = default;
};

// A row of the watched-folder list that the library shows.
struct WatchedFolderItem {
    WatchedFolderId id;
    QString displayPath;
    std::optional<QString> lastScannedAt;  // ISO-8601, unparsed
    bool available = false;                // the bookmark led to an existing folder when listed

    bool operator==(const WatchedFolderItem&) const = default;
};

// The library as the scan compares it with the disk, built from every track row.
struct LibraryIndex {
    // Path key to the track stored there: the first live row wins; a removed row only while no
    // live row has that key.
    QHash<QString, IndexedFile> paths;
    // Content hash to the tracks holding it, in row order; tracks without a hash are left out.
    QHash<QString, std::vector<HashMatch>> hashes;
    // One entry per row, in row order, removed tracks and duplicates included.
    std::vector<LibraryFile> files;
};

// The statements on watched_folders and the library-index read of tracks, on a connection of
// the caller's read or write. Each returns the database error; an update of an id without a
// row changes nothing and succeeds.
class WatchedFolderStore {
public:
    static constexpr const char* kEnabledFoldersSql =
        "SELECT id, bookmark, display_path, last_scanned_at\n"
        "FROM watched_folders\n"
        "WHERE enabled = 1\n"
        "ORDER BY added_at";
    static constexpr const char* kDisplayPathsSql = "SELECT display_path FROM watched_folders";
    static constexpr const char* kInsertSql =
        "INSERT INTO watched_folders\n"
        "    (id, bookmark, display_path, added_at, enabled)\n"
        "VALUES (?, ?, ?, ?, 1)";
    static constexpr const char* kRemoveSql = "DELETE FROM watched_folders WHERE id = ?";
    static constexpr const char* kUpdateBookmarkSql =
        "UPDATE watched_folders SET bookmark = ? WHERE id = ?";
    static constexpr const char* kUpdateLastScannedSql =
        "UPDATE watched_folders SET last_scanned_at = ? WHERE id = ?";
    static constexpr const char* kLibraryIndexSql =
        "SELECT id, file_path, file_size, deleted_at, file_hash, analysis_status\n"
        "FROM tracks";

    // Enabled folders in ascending added_at. A row missing a required column fails the read.
    [[nodiscard]] static Result<std::vector<StoredFolder>> fetchEnabledFolders(
        SQLite::Database& db);
    // Every row's display path, enabled or not.
    [[nodiscard]] static Result<QStringList> fetchDisplayPaths(SQLite::Database& db);
    [[nodiscard]] static Result<void> insertFolder(SQLite::Database& db, const WatchedFolderId& id,
                                                   const QByteArray& bookmark,
                                                   const QString& displayPath,
                                                   const QString& addedAt);
    // Only the folder row goes; tracks that came from it stay in the library.
    [[nodiscard]] static Result<void> removeFolder(SQLite::Database& db, const WatchedFolderId& id);
    [[nodiscard]] static Result<void> updateFolderBookmark(SQLite::Database& db,
                                                           const QByteArray& bookmark,
                                                           const WatchedFolderId& id);
    [[nodiscard]] static Result<void> updateLastScanned(SQLite::Database& db,
                                                        const QString& timestamp,
                                                        const WatchedFolderId& id);
    // Every track row, removed ones included. A status that is not text reads as not
    // unreachable rather than failing the read.
    [[nodiscard]] static Result<LibraryIndex> fetchLibraryIndex(SQLite::Database& db);
};

}  // namespace quelto::watch
