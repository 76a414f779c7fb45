// Row actions on many tracks at once (a large selection in the Library table): the own-work
// flag and Retry Analysis. Each runs one write transaction over chunks of ids and republishes
// the changed rows together, so 10,000 tracks cost one write and one list change, not 10,000.
#include <SQLiteCpp/Database.h>

#include "analysis/analysis_worker.h"
#include "library/library_edit_texts.h"
#include "library/library_queries.h"
#include "library/library_view_model.h"
#include "platform/logger.h"
#include "platform/values.h"

namespace quelto::library {

using storage::Track;

namespace {

constexpr const char* kOwnWorksPrefix =
    "UPDATE tracks SET is_own_work = ?, updated_at = ? WHERE id IN (";
// Only live rows that exist are reset; the count tells how many were.
constexpr const char* kRetryPrefix =
    "UPDATE tracks SET analysis_status = 'pending', analysis_attempts = 0, "
    "analysis_failure_reason = NULL, analysis_failed_at = NULL, updated_at = ? WHERE id IN (";

}  // namespace

QCoro::Task<> LibraryViewModel::setOwnWorks(QStringList trackIds, bool ownWork)
{
    OperationScope scope(*this);
    if (trackIds.isEmpty()) {
        co_return;
    }
    const QString now = isoNow();
    const qint64 flag = ownWork ? 1 : 0;
    auto write = writeDb([trackIds, flag, now](SQLite::Database& db) {
        executeForIdChunks(db, kOwnWorksPrefix, {flag, now}, trackIds);
    });
    const Result<void> written = co_await write;
    if (!written) {
        Logger::database().logError(texts::kStageOwnWorkToggle, written.error());
        co_return;
    }
    patchListedTracks(trackIds, now, [ownWork](Track& track) { track.isOwnWork = ownWork; });
}

QCoro::Task<> LibraryViewModel::retryAnalyses(QStringList trackIds)
{
    OperationScope scope(*this);
    if (trackIds.isEmpty()) {
        co_return;
    }
    const QString now = isoNow();
    auto write = writeDb([trackIds, now](SQLite::Database& db) {
        return executeForIdChunks(db, kRetryPrefix, {now}, trackIds);
    });
    const Result<int> written = co_await write;
    if (!written) {
        // The rows keep their failed or unreachable state, and stay listed to be tried again.
        Logger::database().logError(texts::kStageAnalysisRetry, written.error());
        co_return;
    }
    m_tracks->removeMany(trackIds);
    co_await refreshAnalysisInFlight();
    if (m_worker && *written > 0) {
        m_worker->addPending(*written);
        m_worker->start();
    }
}

}  // namespace quelto::library
