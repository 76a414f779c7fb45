// Crash recovery at launch: analyses that an ended process left running.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDateTime>

#include "analysis/loudness_service.h"
#include "platform/logger.h"
#include "library/library_queries.h"
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "platform/values.h"
#include "storage/sql_helpers.h"

namespace quelto::library {

using storage::DbValue;

namespace {

// Trashed rows are left out, so a track trashed during its analysis is not recovered here.
constexpr const char* kRunningRowsSql =
    "SELECT id, title, duration_seconds, updated_at, analysis_attempts FROM tracks\n"
    "WHERE analysis_status = 'running' AND deleted_at IS NULL";
// Stores the raised attempt count with the new state, so the next stuck run of the same track
// starts from it and can reach the cap.
constexpr const char* kStuckPendingSql =
    "UPDATE tracks\nSET analysis_status = 'pending',\n    analysis_attempts = ?,\n    updated_at = "
    "?\nWHERE id = ?";
// The recovery time is bound twice, as the time of failure and as the time of the update.
constexpr const char* kStuckFailedSql =
    "UPDATE tracks\nSET analysis_status = 'failed',\n    analysis_attempts = ?,\n    "
    "analysis_failure_reason = ?,\n"
    "    analysis_failed_at = ?,\n    updated_at = ?\nWHERE id = ?";
// Ends at the open parenthesis because executeForIdChunks supplies the ids. The attempt count is
// not touched: a run that was merely interrupted costs the track no attempt.
constexpr const char* kResetPrefix =
    "UPDATE tracks SET analysis_status = 'pending', updated_at = ? WHERE id IN (";

// A run counts as stuck beyond this many times the time budget of its file.
constexpr qint64 kStuckFactor = 4;
// The attempt cap of timed-out analyses.
constexpr qint64 kTimeoutCap = 2;

struct RunningRow {
    QString id;
    std::optional<QString> title;
    std::optional<double> duration;
    QString updatedAt;
    qint64 attempts = 0;
};

}  // namespace

// Takes the current time as a parameter, so one reading of the clock can serve a whole batch. With
// a budget of 60 seconds the limit is 240: a row last updated 240 seconds ago is not stuck, one of
// 241 seconds is.
RunningRowVerdict judgeRunningRow(std::optional<double> durationSeconds, const QString& updatedAt,
                                  const QDateTime& now)
{
    RunningRowVerdict verdict;
    // A time stamp that does not parse is read as now, which gives 0 elapsed seconds. One in the
    // future gives zero or a negative figure. Neither exceeds a positive limit, so such rows are
    // reset without losing an attempt.
    const QDateTime reference = parseIsoTimestamp(updatedAt).value_or(now);
    verdict.elapsedSeconds = reference.msecsTo(now) / 1000;  // toward zero
    verdict.budgetSeconds = analysis::loudnessBudgetSeconds(durationSeconds);
    verdict.stuck = verdict.elapsedSeconds > kStuckFactor * verdict.budgetSeconds;
    return verdict;
}

namespace {

// Keeps the title and the figures for the log; the plan itself carries just what the write needs.
struct StuckRow {
    RunningRow row;
    RunningRowVerdict verdict;
};

constexpr const char* kStillRunningSql =
    "SELECT COUNT(*) FROM tracks WHERE id = ? AND analysis_status = 'running'";

// Asked inside the write, because the plan was made from an earlier read and the row may have
// changed since.
bool stillRunning(SQLite::Database& db, const QString& id)
{
    return queryCount(db, kStillRunningSql, {id}) > 0;
}

// Writes the recovery of the rows that are still running (a row the user's cancel or
// another change has settled meanwhile is left as it is) and returns their ids.
QStringList writeRecovery(SQLite::Database& db, const InterruptedAnalyses& plan,
                          const QString& time)
{
    QStringList written;
    for (const InterruptedAnalyses::Stuck& s : plan.stuck) {
        if (!stillRunning(db, s.id)) {
            continue;
        }
        // The stuck run counts as an attempt. With the cap of 2, a row at 0 goes to 1 and is
        // queued again; a row at 1 reaches 2 and fails as timed out.
        const qint64 attempts = s.attempts + 1;
        if (attempts < kTimeoutCap) {
            execute(db, kStuckPendingSql, {attempts, time, s.id});
        } else {
            execute(db, kStuckFailedSql, {attempts, texts::kReasonTimedOut, time, time, s.id});
        }
        written << s.id;
    }
    // Filtered first because the chunked update matches by id alone and would otherwise put a
    // settled row back to pending.
    QStringList resetIds;
    for (const QString& id : plan.resetIds) {
        if (stillRunning(db, id)) {
            resetIds << id;
        }
    }
    executeForIdChunks(db, kResetPrefix, {time}, resetIds);
    return written + resetIds;
}

// The figures are those of the plan, so rows that settled before the write are still counted.
void logRecoverySummary(const InterruptedAnalyses& plan)
{
    Logger::analysis().error(texts::kLogRecoverySummary.arg(plan.resetIds.size())
                                 .arg(plan.stuck.size())
                                 .arg(kTimeoutCap));
}

}  // namespace

// Reads the running rows, sorts them into stuck and merely interrupted, then writes both groups in
// one go. It republishes no rows itself; settleInterruptedAnalyses does so when the write had to
// be put off.
QCoro::Task<> LibraryViewModel::recoverInterruptedAnalyses()
{
    OperationScope scope(*this);
    const Logger& log = Logger::analysis();
    auto reportFailure = [this, &log](const Error& error) {
        log.error(texts::kLogRecoveryFailed.arg(error.description()));
        m_environment.reporting.sendCapture(
            error, {{QStringLiteral("stage"), texts::kStageCrashRecovery}});
    };

    auto read = readDb([](SQLite::Database& db) {
        std::vector<RunningRow> found;
        SQLite::Statement statement(db, kRunningRowsSql);
        while (statement.executeStep()) {
            RunningRow row;
            row.id = storage::text(statement.getColumn(0));
            row.title = storage::optionalText(statement.getColumn(1));
            if (!statement.getColumn(2).isNull()) {
                row.duration = statement.getColumn(2).getDouble();
            }
            row.updatedAt = storage::optionalText(statement.getColumn(3)).value_or(QString());
            row.attempts = statement.getColumn(4).isNull() ? 0 : statement.getColumn(4).getInt64();
            found.push_back(std::move(row));
        }
        return found;
    });
    auto rows = co_await read;
    if (!rows) {
        reportFailure(rows.error());
        co_return;
    }
    if (rows->empty()) {
        co_return;
    }

    // Read once, so that the rows are judged against the same moment.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<StuckRow> stuck;
    InterruptedAnalyses plan;
    for (RunningRow& row : *rows) {
        const RunningRowVerdict verdict = judgeRunningRow(row.duration, row.updatedAt, now);
        if (verdict.stuck) {
            // The id is copied into the plan before the next line moves the row away; the other
            // order would store an emptied id.
            plan.stuck.push_back({row.id, row.attempts});
            stuck.push_back(StuckRow{std::move(row), verdict});
        } else {
            plan.resetIds << row.id;
        }
    }
    // Logged before the write, so the findings are on record even if the write fails.
    for (const StuckRow& s : stuck) {
        log.error(texts::kLogStuckRunning.arg(s.row.title.value_or(s.row.id))
                      .arg(s.verdict.elapsedSeconds)
                      .arg(s.verdict.budgetSeconds));
    }

    const QString time = isoNow();
    auto write = writeDb([plan, time](SQLite::Database& db) { writeRecovery(db, plan, time); });
    const Result<void> written = co_await write;
    if (!written) {
        reportFailure(written.error());
        // Just a lock keeps the plan for later. After another error it is dropped, and the rows
        // stay running until a later recovery reads them.
        if (storage::isLockError(written.error())) {
            // Another process holds the library for longer than a write waits. The rows stay
            // running, out of the queue's reach, until the queue writes the recovery (it tries
            // again on each turn, backing off while the lock holds).
            m_unsettledRecovery = std::move(plan);
        }
        co_return;
    }
    logRecoverySummary(plan);
}

// Succeeds at once when no recovery is outstanding, so the queue can call it on each turn at
// little cost. On failure the plan stays in place for the next call.
QCoro::Task<Result<void>> LibraryViewModel::settleInterruptedAnalyses()
{
    if (!m_unsettledRecovery) {
        co_return Result<void>();
    }
    OperationScope scope(*this);
    // A copy, because the member has to survive a failed write. The time is taken anew, so
    // updated_at tells when the recovery was written and not when it was planned.
    const InterruptedAnalyses plan = *m_unsettledRecovery;
    const QString time = isoNow();
    auto write =
        writeDb([plan, time](SQLite::Database& db) { return writeRecovery(db, plan, time); });
    const Result<QStringList> written = co_await write;
    if (!written) {
        co_return fail(written.error());  // still locked: asked again after the queue's back-off
    }
    // Cleared just after a successful write, and before the refreshes suspend, so a call made
    // meanwhile does not write the same plan again.
    m_unsettledRecovery.reset();
    logRecoverySummary(plan);
    // Covers the rows really written; those that settled on their own are not in the list.
    for (const QString& id : *written) {
        co_await requestAnalysisRefresh(id);
    }
    co_await refreshAnalysisInFlight();
    co_return Result<void>();
}

}  // namespace quelto::library
