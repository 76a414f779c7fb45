/*
 * Runs the SQL on watched_folders and builds the in-memory picture of the tracks table that a scan
 * compares with the disk. Reads pass a callback that adds each row to a local container, which is
 * returned only if the whole query succeeded; writes go through one helper that binds values and
 * turns database exceptions into a Result. Nothing here opens a connection or keeps state between
 * calls.
 */
#include "watch/watched_folder_store.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "values/analysis_status.h"
#include "storage/record_io.h"
#include "storage/schema.h"

namespace quelto::watch {

namespace {

using storage::DbValue;

constexpr const char* kFoldersTable = storage::table::kWatchedFolders;
constexpr const char* kTracksTable = "tracks";

// Values are bound by position, so callers must list them in the order of the question marks in
// the SQL. A statement that matches no row still succeeds, as the number of changed rows is not
// looked at.
Result<void> runStatement(SQLite::Database& db, const char* sql, const std::vector<DbValue>& values)
{
    return storage::catchDatabaseErrors([&] {
        SQLite::Statement statement(db, sql);
        storage::bindValues(statement, values);
        statement.exec();
    });
}

}  // namespace

Result<std::vector<StoredFolder>> WatchedFolderStore::fetchEnabledFolders(SQLite::Database& db)
{
    std::vector<StoredFolder> folders;
    // The row callback returns nothing, so a NULL bookmark is noted here and turned into an error
    // once the query is done.
    bool missingBookmark = false;
    Result<void> run = storage::runQuery(
        db, QString::fromLatin1(kEnabledFoldersSql), {}, kFoldersTable,
        [&](storage::RowDecoder& row) {
            StoredFolder folder;
            folder.id = WatchedFolderId{row.text("id")};
            const std::optional<QByteArray> bookmark = row.optionalBytes("bookmark");
            missingBookmark = missingBookmark || !bookmark;
            folder.bookmark = bookmark.value_or(QByteArray());
            folder.displayPath = row.text("display_path");
            folder.lastScannedAt = row.optionalText("last_scanned_at");
            folders.push_back(std::move(folder));
        });
    if (!run) {
        return fail(run.error());
    }
    // One NULL bookmark fails the whole list, so the empty value put in its place above never
    // reaches a caller.
    if (missingBookmark) {
        return fail(storage::recordError(storage::RecordErrorCode::NullInRequiredColumn,
                                         QStringLiteral("watched_folders.bookmark is NULL")));
    }
    return folders;
}

Result<QStringList> WatchedFolderStore::fetchDisplayPaths(SQLite::Database& db)
{
    QStringList paths;
    Result<void> run = storage::runQuery(
        db, QString::fromLatin1(kDisplayPathsSql), {}, kFoldersTable,
        [&](storage::RowDecoder& row) { paths.append(row.text("display_path")); });
    if (!run) {
        return fail(run.error());
    }
    return paths;
}

Result<void> WatchedFolderStore::insertFolder(SQLite::Database& db, const WatchedFolderId& id,
                                              const QByteArray& bookmark,
                                              const QString& displayPath, const QString& addedAt)
{
    return runStatement(db, kInsertSql, {id.value, bookmark, displayPath, addedAt});
}

Result<void> WatchedFolderStore::removeFolder(SQLite::Database& db, const WatchedFolderId& id)
{
    return runStatement(db, kRemoveSql, {id.value});
}

Result<void> WatchedFolderStore::updateFolderBookmark(SQLite::Database& db,
                                                      const QByteArray& bookmark,
                                                      const WatchedFolderId& id)
{
    // The bookmark comes first because SET precedes WHERE in the statement.
    return runStatement(db, kUpdateBookmarkSql, {bookmark, id.value});
}

Result<void> WatchedFolderStore::updateLastScanned(SQLite::Database& db, const QString& timestamp,
                                                   const WatchedFolderId& id)
{
    return runStatement(db, kUpdateLastScannedSql, {timestamp, id.value});
}

Result<LibraryIndex> WatchedFolderStore::fetchLibraryIndex(SQLite::Database& db)
{
    LibraryIndex index;
    const QString unreachable = analysis::analysisStatusText(analysis::AnalysisStatus::Unreachable);
    Result<void> run = storage::runQuery(
        db, QString::fromLatin1(kLibraryIndexSql), {}, kTracksTable, [&](storage::RowDecoder& row) {
            const TrackId id{row.text("id")};
            const QString key = WatchFolderLogic::pathKey(row.text("file_path"));
            const std::optional<qint64> size = row.optionalInteger("file_size");
            const bool deleted = row.optionalText("deleted_at").has_value();
            const std::optional<QString> hash = row.optionalText("file_hash");
            const bool isUnreachable = row.lenientText("analysis_status") == unreachable;

            // Say three rows share a key: removed A, live B, live C. A is inserted, B replaces it
            // because A is removed, and C changes nothing. The statement has no ORDER BY, so which
            // live row comes first is up to SQLite.
            auto entry = index.paths.find(key);
            if (entry == index.paths.end()) {
                index.paths.insert(key, IndexedFile{id, size, deleted, isUnreachable});
            } else if (entry->deleted && !deleted) {
                *entry = IndexedFile{id, size, deleted, isUnreachable};
            }
            index.files.push_back(LibraryFile{id, key, deleted, isUnreachable});
            // An empty hash counts as none; otherwise all tracks with one would look like copies
            // of each other.
            if (hash && !hash->isEmpty()) {
                index.hashes[*hash].push_back(HashMatch{id, key, deleted, size});
            }
        });
    if (!run) {
        return fail(run.error());
    }
    return index;
}

}  // namespace quelto::watch
