// Playlists: named, ordered lists of tracks made by hand. Every write is one transaction
// followed by a reload of the playlists.
#include <SQLiteCpp/Database.h>

#include "platform/logger.h"
#include "library/library_edit_texts.h"
#include "library/library_queries.h"
#include "library/library_view_model.h"
#include "platform/values.h"

namespace quelto::library {

namespace {

// Creates, fills, renames and deletes playlists with the same sequence each time. An operation
// takes one timestamp, copies its values into a writeDb lambda and awaits the result. A failed
// write is logged under its own stage text and ends the operation there, so reloadPlaylists runs
// only after a successful write.
constexpr const char* kLastPositionSql = "SELECT COALESCE(MAX(position), -1) FROM playlist_tracks WHERE playlist_id = ?";
constexpr const char* kRenameSql = "UPDATE playlists SET name = ?, updated_at = ? WHERE id = ?";
constexpr const char* kSoftDeleteSql = "UPDATE playlists SET deleted_at = ?, updated_at = ? WHERE id = ?";
constexpr const char* kClearEntriesSql = "DELETE FROM playlist_tracks WHERE playlist_id = ?";

}  // namespace

// Gives nullopt both for a name that is blank after trimming and for a failed write; only the
// failed write is logged.
QCoro::Task<std::optional<storage::Playlist>> LibraryViewModel::createPlaylist(QString name)
{
    OperationScope scope(*this);
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        co_return std::nullopt;
    }
    const QString now = isoNow();
    storage::Playlist playlist;
    playlist.id = storage::PlaylistId{newUuid()};
    playlist.name = trimmed;
    playlist.kind = QLatin1String(storage::Playlist::kManualKind);
    playlist.sortOrder = 0;
    playlist.createdAt = now;
    playlist.updatedAt = now;
    auto write = writeDb([playlist](SQLite::Database& db) { return playlist.insert(db); });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStagePlaylistCreate, written.error());
        co_return std::nullopt;
    }
    co_await reloadPlaylists();
    // This is the record built above, not one read back from the database.
    co_return playlist;
}

QCoro::Task<> LibraryViewModel::addTracksToPlaylist(QStringList trackIds, QString playlistId)
{
    OperationScope scope(*this);
    const QString now = isoNow();
    // The position read and the inserts share the transaction, so two appends to one playlist
    // never take the same positions.
    auto write = writeDb([trackIds, playlistId, now](SQLite::Database& db) -> Result<void> {
        // An empty playlist has no maximum, so the query gives -1 and the first track lands on
        // position 0. With a last position of 4, three new tracks get 5, 6 and 7.
        const qint64 first = queryCount(db, kLastPositionSql, {playlistId}) + 1;
        // With no track ids the loop does nothing and the write still succeeds, so the playlists
        // are reloaded all the same.
        for (qsizetype i = 0; i < trackIds.size(); ++i) {
            const storage::PlaylistTrack entry{storage::PlaylistId{playlistId}, storage::TrackId{trackIds[i]},
                                               first + i, now};
            // The first insert that fails ends the loop, and its error becomes the result of the
            // whole write; the tracks after it are not tried.
            if (auto inserted = entry.insert(db); !inserted) {
                return inserted;
            }
        }
        return {};
    });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStagePlaylistAddTracks, written.error());
        co_return;
    }
    co_await reloadPlaylists();
}

QCoro::Task<> LibraryViewModel::renamePlaylist(QString playlistId, QString newName)
{
    OperationScope scope(*this);
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty()) {
        co_return;
    }
    const QString now = isoNow();
    // An id that matches no playlist updates no row, which is not an error in SQL: nothing is
    // logged and the reload still follows.
    auto write = writeDb([=](SQLite::Database& db) { execute(db, kRenameSql, {trimmed, now, playlistId}); });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStagePlaylistRename, written.error());
        co_return;
    }
    co_await reloadPlaylists();
}

QCoro::Task<> LibraryViewModel::deletePlaylist(QString playlistId)
{
    OperationScope scope(*this);
    const QString now = isoNow();
    // The row stays (soft delete); its entries go for good.
    auto write = writeDb([=](SQLite::Database& db) {
        // The same timestamp fills deleted_at and updated_at, in the order of the placeholders;
        // the id comes last.
        execute(db, kSoftDeleteSql, {now, now, playlistId});
        execute(db, kClearEntriesSql, {playlistId});
    });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStagePlaylistDelete, written.error());
        co_return;
    }
    co_await reloadPlaylists();
}

}  // namespace quelto::library
