// The analysis refresh: re-reading single rows whose analysis state changed and republishing
// them without reloading the library.
#include <algorithm>
#include <utility>

#include <SQLiteCpp/Database.h>

#include "analysis/analysis_worker.h"
#include "platform/logger.h"
#include "library/library_queries.h"
#include "library/library_sql.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "storage/record_io.h"

namespace quelto::library {

using analysis::AnalysisStatus;
using storage::Track;

namespace {

constexpr const char* kCountOthersInFlightSql =
    "SELECT COUNT(*) FROM tracks\nWHERE analysis_status IN ('pending', 'running')\n  AND "
    "deleted_at IS NULL\n"
    "  AND id != ?";

// Every row written at or after a time stamp, live or trashed.
const QString kChangedSinceSql = QStringLiteral("SELECT id FROM tracks WHERE updated_at >= ?");

bool isFinished(AnalysisStatus status)
{
    return status == AnalysisStatus::Completed || status == AnalysisStatus::Failed ||
           status == AnalysisStatus::Unreachable;
}

}  // namespace

QCoro::Task<> LibraryViewModel::requestAnalysisRefresh(QString trackId)
{
    OperationScope scope(*this);
    auto countOthers = readDb([trackId](SQLite::Database& db) {
        return queryCount(db, kCountOthersInFlightSql, {trackId});
    });
    const Result<qint64> others = co_await countOthers;
    m_pendingAnalysisRefreshIds.insert(trackId);
    if (others.value_or(0) > 0) {
        scheduleAnalysisRefresh();
        co_return;
    }
    co_await flushAnalysisRefresh();
}

void LibraryViewModel::scheduleAnalysisRefresh()
{
    if (m_analysisRefreshSleep.isActive()) {
        return;
    }
    m_analysisRefreshSleepGeneration = m_analysisRefreshGeneration;
    m_analysisRefreshSleep.start();
}

QCoro::Task<> LibraryViewModel::flushAnalysisRefresh()
{
    if (m_analysisRefreshFlushInFlight) {
        co_return;  // the running flush takes the new ids in its next pass
    }
    OperationScope scope(*this);
    m_analysisRefreshSleep.stop();
    m_analysisRefreshFlushInFlight = true;
    while (true) {
        const qint64 generation = m_analysisRefreshGeneration;
        const QSet<QString> taken = std::exchange(m_pendingAnalysisRefreshIds, {});
        if (taken.isEmpty()) {
            break;
        }
        std::vector<storage::TrackId> ids;
        ids.reserve(static_cast<size_t>(taken.size()));
        for (const QString& id : taken) {
            ids.push_back(storage::TrackId{id});
        }
        auto read = readDb([ids](SQLite::Database& db) { return Track::fetchLightByIds(db, ids); });
        auto rows = co_await read;
        if (m_analysisRefreshGeneration != generation) {
            break;
        }
        if (rows) {
            applyRefreshedTracks(*rows);
        }
        co_await refreshAnalysisInFlight();
    }
    m_analysisRefreshFlushInFlight = false;
}

void LibraryViewModel::cancelAnalysisRefresh()
{
    ++m_analysisRefreshGeneration;
    m_analysisRefreshSleep.stop();
    m_pendingAnalysisRefreshIds.clear();
}

QCoro::Task<> LibraryViewModel::refreshAnalysisInFlight()
{
    OperationScope scope(*this);
    auto countInFlight =
        readDb([](SQLite::Database& db) { return queryCount(db, sql::kCountInFlight); });
    const Result<qint64> count = co_await countInFlight;
    if (!count) {
        Logger::database().logError(texts::kStageInFlightRefresh, count.error());
        co_return;
    }
    const bool wasInFlight = m_isAnalysisInFlight;
    const bool inFlight = *count > 0;
    setAnalysisInFlight(inFlight);
    if (m_worker) {
        if (inFlight && !wasInFlight) {
            m_worker->resetSessionStats();  // a new analysis session begins
        }
        if (inFlight) {
            m_worker->wake();
        }
    }
}

void LibraryViewModel::applyRefreshedTracks(const std::vector<Track>& rows,
                                            UnfinishedRows unfinished)
{
    // Sorted by what happens to each row, so that each list announces the batch as one
    // change of each kind rather than one per row.
    QStringList leaveLive;
    QStringList leaveTrash;
    std::vector<Track> replaceLive;
    std::vector<Track> replaceTrash;
    std::vector<Track> appendLive;
    std::vector<Track> prependTrash;
    QSet<QString> seen;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // A later read of the same id wins, as when each row was applied in turn.
        const QString& id = row->id.value;
        if (seen.contains(id)) {
            continue;
        }
        seen.insert(id);
        if (m_environment.forgetCachedSound) {
            m_environment.forgetCachedSound(id);
        }
        if (row->deletedAt) {
            if (m_tracks->contains(id)) {
                leaveLive.append(id);
            }
            (m_trashedTracks->contains(id) ? replaceTrash : prependTrash).push_back(*row);
        } else if (isFinished(row->analysisStatus)) {
            if (m_trashedTracks->contains(id)) {
                leaveTrash.append(id);
            }
            (m_tracks->contains(id) ? replaceLive : appendLive).push_back(*row);
        } else if (m_tracks->contains(id)) {
            // A pending or running track that is not listed stays out.
            if (unfinished == UnfinishedRows::Leave) {
                leaveLive.append(id);
            } else {
                replaceLive.push_back(*row);
            }
        }
    }
    // Back in the order read: appended rows keep it, and the last prepended row goes on top.
    std::reverse(appendLive.begin(), appendLive.end());
    m_tracks->removeMany(leaveLive);
    m_trashedTracks->removeMany(leaveTrash);
    m_tracks->replaceMany(std::move(replaceLive));
    m_trashedTracks->replaceMany(std::move(replaceTrash));
    m_tracks->appendMany(appendLive);
    m_trashedTracks->prependMany(prependTrash);
}

QCoro::Task<> LibraryViewModel::refreshTracks(std::vector<storage::TrackId> ids)
{
    OperationScope scope(*this);
    // Each slice is read when the one before it is published: the rows are as the store holds
    // them at that moment, whatever was published meanwhile.
    for (std::size_t from = 0; from < ids.size(); from += kRowsRefreshedPerTurn) {
        const auto first = ids.begin() + static_cast<std::ptrdiff_t>(from);
        const auto last = ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), from + kRowsRefreshedPerTurn));
        auto read = readDb([slice = std::vector<storage::TrackId>(first, last)](SQLite::Database& db) {
            return Track::fetchLightByIds(db, slice);
        });
        const Result<std::vector<Track>> rows = co_await read;
        if (!rows) {
            Logger::database().logError(texts::kStageTracksLoad, rows.error());
            co_await reloadTracks();
            co_return;
        }
        applyRefreshedTracks(*rows, UnfinishedRows::Leave);
    }
    co_await refreshAnalysisInFlight();
}

QCoro::Task<> LibraryViewModel::mergeTracksChangedSince(QString since)
{
    OperationScope scope(*this);
    auto read = readDb([since](SQLite::Database& db) -> Result<std::vector<Track>> {
        std::vector<storage::TrackId> ids;
        Result<void> listed = storage::runQuery(
            db, kChangedSinceSql, {since}, Track::kTable,
            [&ids](storage::RowDecoder& row) { ids.push_back(storage::TrackId{row.text("id")}); });
        if (!listed) {
            return fail(listed.error());
        }
        return Track::fetchLightByIds(db, ids);
    });
    Result<std::vector<Track>> rows = co_await read;
    if (!rows) {
        Logger::database().logError(texts::kStageTracksLoad, rows.error());
        co_await reloadTracks();
        co_return;
    }
    // A trashed row that comes back keeps its place by creation time, and a trashed row the
    // import replaced is gone from the store: both are rare, and the whole reload places them.
    QSet<QString> paths;
    for (const Track& row : *rows) {
        if (!row.deletedAt && m_trashedTracks->contains(row.id.value)) {
            co_await reloadTracks();
            co_return;
        }
        paths.insert(row.filePath);
    }
    for (const Track& trashed : m_trashedTracks->tracks()) {
        if (paths.contains(trashed.filePath)) {
            co_await reloadTracks();
            co_return;
        }
    }
    applyRefreshedTracks(*rows, UnfinishedRows::Leave);
    co_await refreshAnalysisInFlight();
}

}  // namespace quelto::library
