// Recently Deleted: a soft delete keeps the rows (with their tags, playlist entries and
// submissions) so that a restore brings them back; emptying it purges them for good. Audio
// files on disk are never touched.
#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "import/import_session_store.h"
#include "library/library_edit_texts.h"
#include "library/library_queries.h"
#include "library/library_sql.h"
#include "library/library_view_model.h"
#include "platform/logger.h"
#include "platform/values.h"
#include "storage/database_manager.h"

namespace quelto::library {

namespace {

// The two placeholders are bound in the order deleted_at, updated_at, ahead of the ids. The
// statement breaks off at the open parenthesis because the id list is supplied through
// executeForIdChunks.
constexpr const char* kSoftDeletePrefix = "UPDATE tracks SET deleted_at = ?, updated_at = ? WHERE id IN (";
// Only updated_at is bound here, so callers pass one leading value where the soft delete passes
// two.
constexpr const char* kRestorePrefix = "UPDATE tracks SET deleted_at = NULL, updated_at = ? WHERE id IN (";
constexpr const char* kTrashedIdsSql = "SELECT id FROM tracks WHERE deleted_at IS NOT NULL";

// Reads the first column of each result row as text. SQLiteCpp reports errors by throwing, so a
// failed read never returns a partial list.
QStringList readIds(SQLite::Database& db, const char* sql)
{
    SQLite::Statement query(db, sql);
    QStringList ids;
    while (query.executeStep()) {
        ids.append(QString::fromStdString(query.getColumn(0).getString()));
    }
    return ids;
}

}  // namespace

// Relies on m_tracks being up to date, so it runs after reloadTracks. If m_tracks holds two of
// three prompted ids, the prompt is set again with those two.
void LibraryViewModel::shortenMissingFilesPrompt()
{
    import::ImportSessionStore* sessions = m_importState.links.sessions;
    if (!sessions || !sessions->watchMissingPrompt()) {
        return;
    }
    const import::WatchMissingPrompt& prompt = *sessions->watchMissingPrompt();
    std::vector<storage::TrackId> remaining;
    for (const storage::TrackId& id : prompt.trackIds) {
        if (m_tracks->contains(id.value)) {
            remaining.push_back(id);
        }
    }
    // The remaining ids are a filtered copy, so an equal size means nothing was dropped and the
    // prompt is left alone.
    if (remaining.empty()) {
        sessions->setWatchMissingPrompt(std::nullopt);
    } else if (remaining.size() != prompt.trackIds.size()) {
        sessions->setWatchMissingPrompt(import::WatchMissingPrompt{prompt.message, std::move(remaining)});
    }
}

// Works only on the connection it is given, so the caller decides the transaction. Rows that name
// a track go before the track itself.
void LibraryViewModel::purgeTracks(SQLite::Database& db, const QStringList& trackIds)
{
    // An empty list also skips the tag and label clean-up below.
    if (trackIds.isEmpty()) {
        return;
    }
    executeForIdChunks(db, "DELETE FROM track_tags WHERE track_id IN (", {}, trackIds);
    // Has to follow the track_tags delete: a tag whose last link was just removed counts as unused
    // only now.
    execute(db, sql::kDeleteUnusedTags);
    executeForIdChunks(db, "DELETE FROM playlist_tracks WHERE track_id IN (", {}, trackIds);
    executeForIdChunks(db, "DELETE FROM submissions WHERE track_id IN (", {}, trackIds);
    executeForIdChunks(db, "DELETE FROM tracks WHERE id IN (", {}, trackIds);
    // Comes last, so that it sees the tables without the purged tracks and submissions.
    deleteOrphanLabels(db);
}

// The ids are taken by value: the coroutine frame then owns them across each co_await, where a
// reference could outlive the caller's set.
QCoro::Task<> LibraryViewModel::moveTracksToRecentlyDeleted(QSet<QString> trackIds)
{
    // Lives in the coroutine frame, so it spans the suspensions below and ends at whichever
    // co_return is taken.
    OperationScope scope(*this);
    if (trackIds.isEmpty()) {
        co_return;
    }
    // Stopped before the write, and not undone should the write fail.
    if (m_editHooks.currentTrackId && m_editHooks.stopPlayback) {
        const std::optional<QString> playing = m_editHooks.currentTrackId();
        if (playing && trackIds.contains(*playing)) {
            m_editHooks.stopPlayback();
        }
    }
    // Taken once, so every chunk of the batch gets the same time in both columns.
    const QString now = isoNow();
    const QStringList ids(trackIds.cbegin(), trackIds.cend());
    // The lambda holds its own copies of the ids and the time and needs nothing from this object.
    auto write = writeDb([ids, now](SQLite::Database& db) { executeForIdChunks(db, kSoftDeletePrefix, {now, now}, ids); });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStageTrackSoftDelete, written.error());
        co_return;
    }
    Logger::database().info(texts::kLogMovedToRecentlyDeleted.arg(trackIds.size()));
    // The reload precedes both the prompt check, which looks ids up in m_tracks, and the signal,
    // whose receivers then find the new rows.
    co_await reloadTracks();
    shortenMissingFilesPrompt();
    Q_EMIT libraryResetPosted();
}

// Follows the same steps as the soft delete, but leaves playback and the missing-files prompt
// alone.
QCoro::Task<> LibraryViewModel::restoreFromRecentlyDeleted(QSet<QString> trackIds)
{
    OperationScope scope(*this);
    if (trackIds.isEmpty()) {
        co_return;
    }
    const QString now = isoNow();
    const QStringList ids(trackIds.cbegin(), trackIds.cend());
    auto write = writeDb([ids, now](SQLite::Database& db) { executeForIdChunks(db, kRestorePrefix, {now}, ids); });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStageTrackRestore, written.error());
        co_return;
    }
    Logger::database().info(texts::kLogRestoredFromRecentlyDeleted.arg(trackIds.size()));
    co_await reloadTracks();
    Q_EMIT libraryResetPosted();
}

QCoro::Task<> LibraryViewModel::trashUnreachableTracks()
{
    OperationScope scope(*this);
    QSet<QString> unreachable;
    // The ids are copied out before the first co_await, so this walk over m_tracks never spans a
    // reload.
    for (const storage::Track& track : m_tracks->tracks()) {
        if (track.analysisStatus == analysis::AnalysisStatus::Unreachable) {
            unreachable.insert(track.id.value);
        }
    }
    // Cleared even when no track is unreachable. The shortenMissingFilesPrompt call inside the
    // move normally finds no prompt left.
    if (import::ImportSessionStore* sessions = m_importState.links.sessions) {
        sessions->setWatchMissingPrompt(std::nullopt);
    }
    co_await moveTracksToRecentlyDeleted(std::move(unreachable));
}

QCoro::Task<> LibraryViewModel::emptyRecentlyDeleted()
{
    OperationScope scope(*this);
    // The ids are selected in the purge's own transaction, so a failure anywhere leaves the
    // library as it was.
    auto write = writeDb([](SQLite::Database& db) {
        const QStringList ids = readIds(db, kTrashedIdsSql);
        purgeTracks(db, ids);
        // Handed back because the rows are gone after the commit, while the artwork removal still
        // needs their ids.
        return ids;
    });
    const Result<QStringList> purged = co_await write;
    if (!purged) {
        Logger::database().logError(texts::kStageTrackEmptyTrash, purged.error());
        co_return;
    }
    if (!purged->isEmpty()) {
        // Many files may go: removed off the GUI thread, after the commit.
        const QString artwork = artworkFolder();
        const QStringList ids = *purged;
        // The worker thread gets copies of the ids and the folder, and touches no member of the
        // view model.
        auto removal = awaitOn(this, QtConcurrent::run([ids, artwork] {
            storage::DatabaseManager::deleteArtworkFiles(ids, artwork);
        }));
        co_await removal;
    }
    Logger::database().info(texts::kLogEmptiedRecentlyDeleted);
    co_await reloadTracks();
    Q_EMIT libraryResetPosted();
}

}  // namespace quelto::library
