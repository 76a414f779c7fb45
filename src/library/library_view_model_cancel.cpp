// Cancelling the analysis run: the queue stops and every track still waiting for or undergoing
// analysis is settled.
#include <SQLiteCpp/Database.h>

#include "analysis/analysis_worker.h"
#include "platform/logger.h"
#include "library/library_queries.h"
#include "library/library_sql.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "platform/values.h"

namespace quelto::library {

namespace {

// A track carries user data when removing it would lose something the user made: submissions,
// playlist entries, tags, a rating or notes. Such a track is never removed by a cancel, even
// when it was never analysed; it becomes failed like a track that was tried before.
const QByteArray kInFlight = "analysis_status IN ('pending','running') AND deleted_at IS NULL";
const QByteArray kUserData =
    "(star_rating != 0"
    " OR (notes IS NOT NULL AND TRIM(notes) != '')"
    " OR EXISTS (SELECT 1 FROM submissions WHERE submissions.track_id = tracks.id)"
    " OR EXISTS (SELECT 1 FROM playlist_tracks WHERE playlist_tracks.track_id = tracks.id)"
    " OR EXISTS (SELECT 1 FROM track_tags WHERE track_tags.track_id = tracks.id))";
const QByteArray kHasResult = " AND lufs_integrated IS NOT NULL";
const QByteArray kTriedOrKept =
    " AND lufs_integrated IS NULL AND (analysis_attempts > 0 OR " + kUserData + ")";
const QByteArray kFresh =
    " AND lufs_integrated IS NULL AND analysis_attempts = 0 AND NOT " + kUserData;

const QByteArray kCountRevertCompletedSql =
    "SELECT COUNT(*) FROM tracks WHERE " + kInFlight + kHasResult;
const QByteArray kCountRevertFailedSql =
    "SELECT COUNT(*) FROM tracks WHERE " + kInFlight + kTriedOrKept;
const QByteArray kCountDeleteSql = "SELECT COUNT(*) FROM tracks WHERE " + kInFlight + kFresh;

const QByteArray kRevertCompletedSql =
    "UPDATE tracks\nSET analysis_status = 'completed',\n    analysis_failure_reason = NULL,\n"
    "    analysis_failed_at = NULL,\n    updated_at = ?\nWHERE " +
    kInFlight + kHasResult;
const QByteArray kRevertFailedSql =
    "UPDATE tracks\nSET analysis_status = 'failed',\n"
    "    analysis_failure_reason = 'Analysis canceled by user before a result was produced.',\n"
    "    analysis_failed_at = ?,\n    updated_at = ?\nWHERE " +
    kInFlight + kTriedOrKept;
const QByteArray kDeleteFreshSql = "DELETE FROM tracks WHERE " + kInFlight + kFresh;

CancelAnalysisImpact readImpact(SQLite::Database& db)
{
    CancelAnalysisImpact impact;
    impact.toRevertCompleted = queryCount(db, kCountRevertCompletedSql.constData());
    impact.toRevertFailed = queryCount(db, kCountRevertFailedSql.constData());
    impact.toDelete = queryCount(db, kCountDeleteSql.constData());
    return impact;
}

}  // namespace

QCoro::Task<CancelAnalysisImpact> LibraryViewModel::fetchCancelAnalysisImpact()
{
    OperationScope scope(*this);
    auto read = readDb(readImpact);
    const Result<CancelAnalysisImpact> impact = co_await read;
    co_return impact ? *impact : CancelAnalysisImpact();
}

QCoro::Task<> LibraryViewModel::cancelAnalysis()
{
    OperationScope scope(*this);
    auto readBefore = readDb(readImpact);
    const Result<CancelAnalysisImpact> before = co_await readBefore;
    const CancelAnalysisImpact impact = before ? *before : CancelAnalysisImpact();
    if (impact.total() < 1) {
        co_return;
    }
    cancelAnalysisRefresh();
    if (m_worker) {
        co_await m_worker->stop();
    }
    const QString now = isoNow();
    auto settle = writeDb([now](SQLite::Database& db) {
        execute(db, kRevertCompletedSql.constData(), {now});
        execute(db, kRevertFailedSql.constData(), {now, now});
        execute(db, kDeleteFreshSql.constData());
        deleteOrphanLabels(db);
    });
    const Result<void> written = co_await settle;
    Q_UNUSED(written);  // a failed write leaves the tracks pending; they are analysed again
    co_await reloadTracks();
    co_await refreshAnalysisInFlight();
    Q_EMIT libraryResetPosted();
    Logger::analysis().info(texts::kLogAnalysisCancelled.arg(impact.toRevertCompleted)
                                .arg(impact.toRevertFailed)
                                .arg(impact.toDelete));
    if (m_worker) {
        m_worker->start();
    }
}

}  // namespace quelto::library
