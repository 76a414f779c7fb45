// Cancelling the analysis run: the queue stops and every track still waiting for or undergoing
// analysis is settled.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QtConcurrent/QtConcurrentRun>

#include "analysis/analysis_worker.h"
#include "platform/logger.h"
#include "library/library_queries.h"
#include "library/library_sql.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "platform/values.h"
#include "storage/sql_helpers.h"

namespace quelto::library {

namespace {

// Only a fresh import is removed by a cancel: a track that was imported and never listed (the
// import's marker in fresh_imports, which the first finished status or a move to Recently
// Deleted clears), never tried, and carrying nothing the user made (submissions, playlist
// entries, tags, a rating, notes). Every other track without a loudness result is kept with
// everything it holds: an old failed or unreachable track queued again by Retry Analysis, a
// relink or a drive's return looks untried, but it is not new.
const QByteArray kInFlight = "analysis_status IN ('pending','running') AND deleted_at IS NULL";
const QByteArray kUserData =
    "(star_rating != 0"
    " OR (notes IS NOT NULL AND TRIM(notes) != '')"
    " OR EXISTS (SELECT 1 FROM submissions WHERE submissions.track_id = tracks.id)"
    " OR EXISTS (SELECT 1 FROM playlist_tracks WHERE playlist_tracks.track_id = tracks.id)"
    " OR EXISTS (SELECT 1 FROM track_tags WHERE track_tags.track_id = tracks.id))";
const QByteArray kFreshImport =
    "(EXISTS (SELECT 1 FROM fresh_imports WHERE fresh_imports.track_id = tracks.id)"
    " AND analysis_attempts = 0 AND NOT " + kUserData + ")";
const QByteArray kHasResult = " AND lufs_integrated IS NOT NULL";
const QByteArray kKept = " AND lufs_integrated IS NULL AND NOT " + kFreshImport;
const QByteArray kFresh = " AND lufs_integrated IS NULL AND " + kFreshImport;

const QByteArray kCountRevertCompletedSql =
    "SELECT COUNT(*) FROM tracks WHERE " + kInFlight + kHasResult;
const QByteArray kCountRevertFailedSql = "SELECT COUNT(*) FROM tracks WHERE " + kInFlight + kKept;
const QByteArray kCountDeleteSql = "SELECT COUNT(*) FROM tracks WHERE " + kInFlight + kFresh;

const QByteArray kKeptFilesSql =
    "SELECT id, file_path, file_bookmark FROM tracks WHERE " + kInFlight + kKept;

const QByteArray kRevertCompletedSql =
    "UPDATE tracks\nSET analysis_status = 'completed',\n    analysis_failure_reason = NULL,\n"
    "    analysis_failed_at = NULL,\n    updated_at = ?\nWHERE " +
    kInFlight + kHasResult;
// Followed by the markers of one chunk of ids and ")".
const QByteArray kRevertUnreachablePrefix =
    "UPDATE tracks\nSET analysis_status = 'unreachable',\n    analysis_failure_reason = ?,\n"
    "    analysis_failed_at = ?,\n    updated_at = ?\nWHERE " +
    kInFlight + kKept + " AND id IN (";
const QByteArray kRevertFailedSql =
    "UPDATE tracks\nSET analysis_status = 'failed',\n"
    "    analysis_failure_reason = 'Analysis canceled by user before a result was produced.',\n"
    "    analysis_failed_at = ?,\n    updated_at = ?\nWHERE " +
    kInFlight + kKept;
const QByteArray kDeleteFreshSql = "DELETE FROM tracks WHERE " + kInFlight + kFresh;
const QByteArray kRevertedIdsSql =
    "SELECT id FROM tracks WHERE " + kInFlight + " AND (lufs_integrated IS NOT NULL OR NOT " + kFreshImport + ")";
const QByteArray kFreshIdsSql = "SELECT id FROM tracks WHERE " + kInFlight + kFresh;

QStringList queryIds(SQLite::Database& db, const char* sql)
{
    QStringList ids;
    SQLite::Statement query(db, sql);
    while (query.executeStep()) {
        ids.append(storage::text(query.getColumn(0)));
    }
    return ids;
}

// What the cancel did, read in its write before the rows change: the tracks it settled (to
// completed, failed or unreachable) and the fresh imports it removed.
struct Settled {
    QStringList reverted;
    QStringList deleted;
};

CancelAnalysisImpact readImpact(SQLite::Database& db)
{
    CancelAnalysisImpact impact;
    impact.toRevertCompleted = queryCount(db, kCountRevertCompletedSql.constData());
    impact.toRevertFailed = queryCount(db, kCountRevertFailedSql.constData());
    impact.toDelete = queryCount(db, kCountDeleteSql.constData());
    return impact;
}

struct KeptFile {
    QString id;
    QString path;
    std::optional<QByteArray> bookmark;
};

std::vector<KeptFile> readKeptFiles(SQLite::Database& db)
{
    std::vector<KeptFile> files;
    SQLite::Statement query(db, kKeptFilesSql.constData());
    while (query.executeStep()) {
        KeptFile file;
        file.id = storage::text(query.getColumn(0));
        file.path = storage::text(query.getColumn(1));
        const SQLite::Column bookmark = query.getColumn(2);
        if (!bookmark.isNull()) {
            file.bookmark = QByteArray(static_cast<const char*>(bookmark.getBlob()),
                                       bookmark.getBytes());
        }
        files.push_back(std::move(file));
    }
    return files;
}

// The kept tracks whose file cannot be located, as the analysis guard would find them: they go
// back to unreachable rather than failed.
QStringList missingFiles(const AnalysisServices& services, const std::vector<KeptFile>& files)
{
    QStringList missing;
    if (!services.resolveBookmark) {
        return missing;
    }
    for (const KeptFile& file : files) {
        const auto resolved = services.resolveBookmark(file.bookmark, file.path);
        if (!resolved && resolved.error().kind == import::BookmarkError::Kind::ResolutionFailed) {
            missing.append(file.id);
        }
    }
    return missing;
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

    // Which kept tracks still miss their file. Following a bookmark touches the file system,
    // which may hang on a dead volume: never on the GUI thread. A failed read leaves them all
    // to become failed.
    auto readKept = readDb(readKeptFiles);
    const Result<std::vector<KeptFile>> kept = co_await readKept;
    QStringList missing;
    if (kept && !kept->empty()) {
        const AnalysisServices services = m_environment.analysisServices;
        auto resolving = awaitOn(this, QtConcurrent::run(&m_analysisThread, [services, files = *kept] {
                                     return missingFiles(services, files);
                                 }));
        missing = co_await resolving;
    }

    const QString now = isoNow();
    auto settle = writeDb([now, missing](SQLite::Database& db) {
        Settled settled{queryIds(db, kRevertedIdsSql.constData()), queryIds(db, kFreshIdsSql.constData())};
        execute(db, kRevertCompletedSql.constData(), {now});
        executeForIdChunks(db, kRevertUnreachablePrefix.constData(),
                           {texts::kReasonNotLocated, now, now}, missing);
        execute(db, kRevertFailedSql.constData(), {now, now});
        execute(db, kDeleteFreshSql.constData());
        deleteOrphanLabels(db);
        return settled;
    });
    const Result<Settled> written = co_await settle;
    // A failed write leaves the tracks pending (they are analysed again) and the lists as they
    // are. Else the lists take exactly what the cancel changed, however many rows and wherever
    // they lie: a reload that compared the whole library read it all again and, past a few
    // changes, published it whole as a second copy.
    if (written) {
        co_await takeSettledTracks(written->reverted, written->deleted);
    }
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
