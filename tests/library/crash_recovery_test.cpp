/*
 * Checks how tracks left in the running state are recovered. The first test feeds judgeRunningRow
 * fixed times and compares elapsed seconds, budget and verdict. The others put rows into the
 * database through the fixture, await recoverInterruptedAnalyses on the model, then read back
 * rows, log lines and error reports. The rows have to exist before that call, and the log capture
 * is created ahead of it so that its messages are caught.
 */
#include "library/library_texts.h"
#include "library/library_view_model.h"
#include "platform/values.h"
#include "support/library_fixture.h"

namespace quelto::library::test {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

// One row of the verdict table: a track length and a running time go in, the budget in seconds and
// the stuck flag are expected out.
struct VerdictCase {
    const char* name;
    std::optional<double> duration;
    // May be negative, which stands for a row whose timestamp lies after the chosen now.
    qint64 runningForSeconds;
    qint64 budget;
    bool stuck;
};

// A row is stuck once its running time exceeds four budgets, and equality still passes: a 360 s
// track has a budget of 51 s, so 204 s is within it and 205 s is stuck. An absent or zero duration
// gets a budget of 600 s, hence a limit of 2400 s.
const VerdictCase kVerdictCases[] = {
    {"SixMinutesWithinFourBudgets", 360, 204, 51, false},
    {"SixMinutesBeyond", 360, 205, 51, true},
    {"ShortTrackGetsTheFloor", 120, 181, 45, true},
    {"ExactlyFourBudgetsIsNotStuck", 120, 180, 45, false},
    {"NoDuration", std::nullopt, 2401, 600, true},
    {"ZeroDuration", 0.0, 2400, 600, false},
    {"UpdatedInTheFuture", 360, -100, 51, false},
};

TEST(RunningRowVerdicts, StuckBeyondFourTimesTheBudget)
{
    // A fixed now keeps the elapsed seconds exact, so they can be compared without tolerance.
    const QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    for (const VerdictCase& c : kVerdictCases) {
        SCOPED_TRACE(c.name);
        // Negating the running time puts the timestamp before now; for -100 it lands 100 s in the
        // future, and the elapsed time must come out as -100.
        const RunningRowVerdict verdict =
            judgeRunningRow(c.duration, isoTimestamp(now.addSecs(-c.runningForSeconds)), now);
        EXPECT_EQ(verdict.elapsedSeconds, c.runningForSeconds);
        EXPECT_EQ(verdict.budgetSeconds, c.budget);
        EXPECT_EQ(verdict.stuck, c.stuck);
    }
    // Text that is no timestamp counts as zero seconds elapsed, so such a row is not judged stuck.
    const RunningRowVerdict unparsed = judgeRunningRow(360, QStringLiteral("yesterday"), now);
    EXPECT_EQ(unparsed.elapsedSeconds, 0);
    EXPECT_FALSE(unparsed.stuck);
}

class CrashRecovery : public LibraryModelTest {
protected:
    // A running row last touched `secondsAgo` before now.
    // The elapsed time is measured against the clock when recovery runs: a second boundary
    // passed on a loaded machine adds one.
    static bool hasStuckLine(const QStringList& lines, QStringView name, qint64 secondsAgo,
                             int budget)
    {
        for (const qint64 elapsed : {secondsAgo, secondsAgo + 1}) {
            // arg() fills the lowest numbered marker left, so the calls must stay in the order
            // name, elapsed, budget.
            if (lines.contains(QStringLiteral("Stuck running >4\u00d7 budget: %1 (%2s elapsed, budget %3s)")
                                   .arg(name)
                                   .arg(elapsed)
                                   .arg(budget))) {
                return true;
            }
        }
        return false;
    }

    // Back-dates updatedAt from the real clock, because recovery measures against that clock too.
    // Passing std::nullopt as the title leaves the row unnamed.
    void insertRunning(const QString& id, qint64 secondsAgo, std::optional<double> duration,
                       qint64 attempts, std::optional<QString> title = QStringLiteral("Title"))
    {
        insertTrack(id, AnalysisStatus::Running, [&](Track& t) {
            t.updatedAt = isoTimestamp(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo));
            t.durationSeconds = duration;
            t.analysisAttempts = attempts;
            t.title = title;
        });
    }
};

TEST_F(CrashRecovery, NothingRunningWritesAndLogsNothing)
{
    insertTrack(QStringLiteral("done"), AnalysisStatus::Completed);
    storage::LogCapture log;
    await(model->recoverInterruptedAnalyses());
    EXPECT_TRUE(log.messages(QStringLiteral("analysis")).isEmpty());
    // Compares with a fixed past time, so a recovery that stamped the completed row anew would
    // fail here.
    EXPECT_EQ(queryText("SELECT updated_at FROM tracks WHERE id = 'done'"), "2026-01-01T00:00:01Z");
}

TEST_F(CrashRecovery, RowsGoBackToPendingAndStuckOnesCountATimedOutAttempt)
{
    insertRunning(QStringLiteral("recent"), 10, 300, 0);
    insertRunning(QStringLiteral("stuck-first"), 3600, 360, 0, QStringLiteral("Long Night"));
    insertRunning(QStringLiteral("stuck-again"), 3600, 360, 1);
    insertRunning(QStringLiteral("no-duration"), 2000, std::nullopt, 0, std::nullopt);
    insertTrack(QStringLiteral("binned"), AnalysisStatus::Running,
                [](Track& t) { t.deletedAt = QStringLiteral("2026-02-01T00:00:00Z"); });
    // Seeds an earlier failure, so the test can tell whether a first timed-out attempt overwrites
    // the stored reason.
    exec(
        "UPDATE tracks SET analysis_failure_reason = 'old', analysis_failed_at = 'then' WHERE id = "
        "'stuck-first'");

    storage::LogCapture log;
    await(model->recoverInterruptedAnalyses());

    EXPECT_EQ(statusOf(QStringLiteral("recent")), "pending");
    EXPECT_EQ(readTrack(QStringLiteral("recent"))->analysisAttempts, 0);

    const auto first = readTrack(QStringLiteral("stuck-first"));
    EXPECT_EQ(first->analysisStatus, AnalysisStatus::Pending);
    EXPECT_EQ(first->analysisAttempts, 1);
    EXPECT_EQ(first->analysisFailureReason, QStringLiteral("old"));  // kept below the cap

    // The attempt count goes from 1 to 2 and reaches the cap, so this row fails instead of going
    // back to pending.
    const auto again = readTrack(QStringLiteral("stuck-again"));
    EXPECT_EQ(again->analysisStatus, AnalysisStatus::Failed);
    EXPECT_EQ(again->analysisAttempts, 2);
    EXPECT_EQ(again->analysisFailureReason, texts::kReasonTimedOut);
    EXPECT_EQ(again->analysisFailedAt, again->updatedAt);

    EXPECT_EQ(statusOf(QStringLiteral("no-duration")), "pending");  // 2000 s is within 4 × 600
    EXPECT_EQ(readTrack(QStringLiteral("no-duration"))->analysisAttempts, 0);
    // A soft-deleted row stays as it was, which is why the count below leaves deleted rows out.
    EXPECT_EQ(statusOf(QStringLiteral("binned")), "running");
    EXPECT_EQ(
        queryInt(
            "SELECT COUNT(*) FROM tracks WHERE analysis_status = 'running' AND deleted_at IS NULL"),
        0);

    const QStringList lines = log.messages(QStringLiteral("analysis"));
    EXPECT_TRUE(hasStuckLine(lines, u"Long Night", 3600, 51))
        << lines.join(QLatin1Char('\n')).toStdString();
    // The 2 resets are recent and no-duration. stuck-first also ends as pending, but it is counted
    // with stuck-again among the escalated.
    EXPECT_TRUE(
        lines.contains(QStringLiteral("Crash recovery: reset 2 running tracks to pending, "
                                      "escalated 2 stuck tracks (attempts + 1, cap 2)")));
    EXPECT_EQ(log.levelOf(QStringLiteral("analysis"), lines.last()), QStringLiteral("error"));
}

TEST_F(CrashRecovery, StuckRowWithoutTitleIsNamedByItsId)
{
    insertRunning(QStringLiteral("no-title"), 7200, 120, 0, std::nullopt);
    storage::LogCapture log;
    await(model->recoverInterruptedAnalyses());
    const QStringList lines = log.messages(QStringLiteral("analysis"));
    EXPECT_TRUE(hasStuckLine(lines, u"no-title", 7200, 45))
        << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CrashRecovery, AFailedWriteChangesNoRowAndIsReported)
{
    insertRunning(QStringLiteral("stuck"), 3600, 360, 0);
    insertRunning(QStringLiteral("recent"), 5, 300, 0);
    // The stuck row is written first; the reset of the other row then fails.
    exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON tracks WHEN OLD.id = 'recent' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");

    storage::LogCapture log;
    await(model->recoverInterruptedAnalyses());

    // Had the first write survived, this row would be pending with one attempt: both writes must
    // stand or fall together.
    EXPECT_EQ(statusOf(QStringLiteral("stuck")), "running");
    EXPECT_EQ(readTrack(QStringLiteral("stuck"))->analysisAttempts, 0);
    EXPECT_EQ(statusOf(QStringLiteral("recent")), "running");
    EXPECT_FALSE(log.messages(QStringLiteral("analysis"))
                     .filter(QStringLiteral("Crash recovery failed: "))
                     .isEmpty());
    // Stops the test on a wrong count, since the next check indexes the first report.
    ASSERT_EQ(reports.captures.size(), 1u);
    EXPECT_EQ(reports.captures[0].extras.value(QStringLiteral("stage")),
              QStringLiteral("crash_recovery"));
}

}  // namespace
}  // namespace quelto::library::test
