// What the analysis queue asks of the library, and the operations that put tracks into it.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QtConcurrent/QtConcurrentRun>

#include "analysis/analysis_worker.h"
#include "platform/logger.h"
#include "library/library_queries.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "storage/row_writers.h"
#include "platform/values.h"
#include "storage/sql_helpers.h"

namespace quelto::library {

using storage::Track;

namespace {

// The oldest pending tracks, as many as ?1: those held back, and one more.
const QString kNextPendingSql = QStringLiteral(
    "SELECT * FROM tracks WHERE analysis_status = 'pending' AND deleted_at IS NULL ORDER BY "
    "created_at ASC LIMIT ?");
// Uses the same filter as kNextPendingSql but knows nothing of m_changingFiles, so tracks that are
// held back count as pending too.
constexpr const char* kCountPendingSql =
    "SELECT COUNT(*) FROM tracks WHERE analysis_status = 'pending' AND deleted_at IS NULL";
constexpr const char* kStatusSql = "SELECT analysis_status FROM tracks WHERE id = ?";
// A run whose outcome could not be stored leaves the row as it found it, or running.
constexpr const char* kBackToPendingSql =
    "UPDATE tracks SET analysis_status = 'pending', updated_at = ? "
    "WHERE id = ? AND analysis_status = 'running'";
// Rows that are already pending match as well: they get a new updated_at and are part of the
// number that enqueueUnanalysedTracks returns.
constexpr const char* kEnqueueUnanalysedSql =
    "UPDATE tracks\nSET analysis_status = 'pending', updated_at = ?\n"
    "WHERE analysis_status NOT IN ('completed', 'failed', 'unreachable')\n    AND deleted_at IS "
    "NULL";

}  // namespace

// Takes the open connection instead of starting its own read, so it can run inside a database
// step, as in resetTrackForReanalysis.
Result<std::optional<Track>> LibraryViewModel::fetchTrack(SQLite::Database& db,
                                                          const QString& trackId)
{
    return Track::fetchComplete(db, storage::TrackId{trackId});
}

// First puts back the tracks whose runs ended without a stored outcome, then picks the oldest
// pending track that is not held back. An error means the database failed; an empty optional means
// nothing can run now, though held-back tracks may still be pending.
QCoro::Task<Result<std::optional<Track>>> LibraryViewModel::fetchNextPendingTrack()
{
    OperationScope scope(*this);
    if (const Result<void> recovered = co_await settleInterruptedAnalyses(); !recovered) {
        co_return fail(recovered.error());
    }
    if (!m_unsettledAnalyses.isEmpty()) {
        // A copy is taken because the coroutine suspends below, and the set can change before it
        // resumes.
        const QStringList ids = m_unsettledAnalyses.values();
        const QString now = isoNow();
        auto settle = writeDb([ids, now](SQLite::Database& db) {
            QStringList running;
            for (const QString& id : ids) {
                // The update touches a row only while it is still 'running', so a count of 0 means
                // it had already left that status; such a track is neither logged nor refreshed.
                if (execute(db, kBackToPendingSql, {now, id}) > 0) {
                    running.append(id);
                }
            }
            return running;
        });
        const Result<QStringList> settled = co_await settle;
        if (!settled) {
            // The ids stay in m_unsettledAnalyses, so the next call tries them again.
            co_return fail(settled.error());
        }
        // Only the ids of the copy are removed; one added during the write stays for the next
        // call.
        for (const QString& id : ids) {
            m_unsettledAnalyses.remove(id);
        }
        for (const QString& id : *settled) {
            Logger::analysis().info(texts::kLogBackToPendingAfterLock.arg(displayName(id)));
            co_await requestAnalysisRefresh(id);
        }
    }
    // With two tracks held back the limit is 3: even if those two are the oldest, the third row
    // can still be handed out.
    const qint64 wanted = qint64(m_changingFiles.size()) + 1;
    auto read = readDb([wanted](SQLite::Database& db) {
        return storage::queryRecords<Track>(db, kNextPendingSql, {wanted});
    });
    auto rows = co_await read;
    if (!rows) {
        co_return fail(rows.error());
    }
    for (Track& row : *rows) {
        if (!co_await isHeldBack(row.id.value, row.filePath)) {
            co_return std::optional<Track>(std::move(row));
        }
    }
    co_return std::optional<Track>();
}

// A track without an entry in m_changingFiles is free at once. One with an entry is held until its
// deadline has passed and a look at the file shows the version seen before, or no file.
QCoro::Task<bool> LibraryViewModel::isHeldBack(QString trackId, QString path)
{
    const auto held = m_changingFiles.constFind(trackId);
    if (held == m_changingFiles.cend()) {
        co_return false;
    }
    // Before the deadline the answer comes from memory alone, without touching the file.
    if (!held->due.hasExpired()) {
        co_return true;
    }
    // Looking at a file may hang on a volume that does not answer: never on the GUI thread.
    auto look = awaitOn(this, QtConcurrent::run(&analysisThread(),
                                                [path] { return import::fileVersionAt(path); }));
    const std::optional<import::FileVersion> now = co_await look;
    // Looked up again because the map may have changed during the await, which would leave the
    // earlier iterator invalid.
    const auto entry = m_changingFiles.constFind(trackId);
    if (entry == m_changingFiles.cend()) {
        co_return false;  // the library was reset meanwhile
    }
    // Still or gone (the run says what became of it): analysed now.
    if (!now || entry->seen == now) {
        m_changingFiles.remove(trackId);
        co_return false;
    }
    // The file has changed since the last look, so the track is held back again, now with the
    // version just read.
    holdBackChangingFile(trackId, now);
    co_return true;
}

QCoro::Task<Result<qint64>> LibraryViewModel::countPendingTracks()
{
    OperationScope scope(*this);
    auto read = readDb([](SQLite::Database& db) { return queryCount(db, kCountPendingSql); });
    Result<qint64> count = co_await read;
    co_return count;
}

QCoro::Task<Result<std::optional<QString>>> LibraryViewModel::fetchAnalysisStatus(
    storage::TrackId id)
{
    OperationScope scope(*this);
    auto read = readDb([id](SQLite::Database& db) -> std::optional<QString> {
        SQLite::Statement statement(db, kStatusSql);
        storage::bindText(statement, 1, id.value);
        // No row with this id gives an empty optional, not an error. The query does not filter on
        // deleted_at, so a soft-deleted track still reports its status.
        if (!statement.executeStep()) {
            return std::nullopt;
        }
        return storage::optionalText(statement.getColumn(0));
    });
    Result<std::optional<QString>> status = co_await read;
    co_return status;
}

QCoro::Task<qint64> LibraryViewModel::enqueueUnanalysedTracks()
{
    OperationScope scope(*this);
    const QString now = isoNow();
    // The rows the update matched are the tracks counted: no separate count is needed.
    auto enqueue = writeDb(
        [now](SQLite::Database& db) { return qint64{execute(db, kEnqueueUnanalysedSql, {now})}; });
    const Result<qint64> written = co_await enqueue;
    if (!written) {
        Logger::database().logError(texts::kStageEnqueueUnanalysed, written.error());
        // A failed write and a library with nothing to enqueue both return 0; only the failure is
        // logged.
        co_return 0;
    }
    // The update yields a count and no ids, so the tracks are reloaded as a whole. The worker is
    // not started here.
    co_await reloadTracks();
    co_return *written;
}

QCoro::Task<> LibraryViewModel::requeueTrackForAnalysis(QString trackId)
{
    // An id that the track model does not hold is ignored before anything is written or the worker
    // is woken.
    if (!m_tracks->contains(trackId)) {
        co_return;
    }
    OperationScope scope(*this);
    const QString now = isoNow();
    auto reset = writeDb(
        [trackId, now](SQLite::Database& db) { return resetTrackForReanalysis(db, trackId, now); });
    const Result<void> written = co_await reset;
    Q_UNUSED(written);  // a failed reset is silent; the queue is nudged all the same
    co_await requestAnalysisRefresh(trackId);
    // The reset has been awaited by now, so a worker started here does not read the row before
    // that write has ended.
    if (m_worker) {
        m_worker->addPending(1);
        m_worker->start();
    }
}

// Reads the complete row, changes it in memory and writes it back over the same connection, so the
// caller's write covers both steps.
Result<void> LibraryViewModel::resetTrackForReanalysis(SQLite::Database& db, const QString& trackId,
                                                       const QString& now)
{
    auto row = fetchTrack(db, trackId);
    if (!row) {
        return fail(row.error());
    }
    // A track that is gone from the database counts as success: there is nothing left to reset.
    if (!*row) {
        return {};
    }
    Track& track = **row;
    track.queueForAnalysis();
    track.updatedAt = now;
    return persistExistingColumns(db, track);
}

}  // namespace quelto::library
