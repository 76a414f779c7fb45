/*
 * Checks how an analysis error becomes a FailureDecision and how that decision changes a track
 * row. The classification tests compare the result of classifyAnalysisFailure with a table of
 * expected values and exact log lines. The mutation tests pass such decisions to
 * applyFailureDecision with a timestamp, then read the row's status, attempt count and failure
 * fields. Errors and rows are plain values built in memory, so no audio file is analysed here.
 */
#include "library/analysis_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "library/library_texts.h"
#include "platform/cancel_token.h"
#include "platform/posix_error.h"
#include "storage/track_record.h"

namespace quelto::library {
namespace {

using analysis::AnalysisError;
using analysis::AnalysisStatus;
using import::BookmarkError;
using Kind = FailureDecision::Kind;

// The path is the same on every call, so the table can take description() from a second error of
// the same kind and expect equal text.
BookmarkError bookmarkError(BookmarkError::Kind kind)
{
    BookmarkError error;
    error.kind = kind;
    error.path = QStringLiteral("/music/a.wav");
    return error;
}

// One error with the decision expected for it. Kind, stage and code are compared for every row;
// cap, timeout, detail, reason and reported only where kind is CountedFailure, so their values in
// the other rows are fillers.
struct ClassificationCase {
    const char* name;
    AnalysisRunError error;
    Kind kind;
    QString stage;
    // The attempt count at which a row turns Failed. With 2, the first failure leaves it Pending
    // and the second ends it.
    int cap;
    bool timeout;
    // Text for the log line, which may differ from the reason stored in the row: a timeout logs
    // its 45 seconds but stores kReasonTimedOut.
    QString detail;
    QString reason;
    bool reported;
    // Comes from failureReasonCode, which takes the error itself and not the decision. In this
    // table every error that is not an AnalysisError gives "unknown".
    QString code;
};

std::vector<ClassificationCase> classificationCases()
{
    // 1000 characters, of which the expected detail keeps the final 300, all 'z'. Keeping the
    // start, or one character too many, would let an 'a' through. The "ffmpeg exit 1: " prefix is
    // not counted in the 300.
    const QString longOutput = QString(700, QLatin1Char('a')) + QString(300, QLatin1Char('z'));
    // Similar errors can part ways: a bookmark's AccessDenied is Denied and uses up no attempt,
    // while EACCES from the copy is a CountedFailure with the reason "tcc_denied".
    return {
        {"Cancelled",
         AnalysisError::cancelled(),
         Kind::Reset,
         texts::kStageStatusCancelled,
         3,
         false,
         {},
         {},
         false,
         QStringLiteral("cancelled")},
        {"TaskCancelled",
         cancellationError(),
         Kind::Reset,
         texts::kStageStatusTaskCancelled,
         3,
         false,
         {},
         {},
         false,
         QStringLiteral("unknown")},
        {"FileGone",
         bookmarkError(BookmarkError::Kind::ResolutionFailed),
         Kind::Unreachable,
         texts::kStageStatusUnreachable,
         3,
         false,
         {},
         {},
         false,
         QStringLiteral("unknown")},
        {"AccessRefused",
         bookmarkError(BookmarkError::Kind::AccessDenied),
         Kind::Denied,
         texts::kStageStatusDenied,
         3,
         false,
         {},
         {},
         false,
         QStringLiteral("unknown")},
        {"CopyDenied", posixError(EACCES, QStringLiteral("copy")), Kind::CountedFailure,
         texts::kStageStatusFailed, 3, false, QStringLiteral("tcc_denied"),
         QStringLiteral("tcc_denied"), false, QStringLiteral("unknown")},
        {"ParseFailure", AnalysisError::parseFailure(QStringLiteral("all")), Kind::CountedFailure,
         texts::kStageStatusFailed, 3, false, texts::kReasonMeasurementsUnreadable,
         texts::kReasonMeasurementsUnreadable, true, QStringLiteral("parseFailure")},
        {"Timeout", AnalysisError::timeout(45), Kind::CountedFailure, texts::kStageStatusFailed, 2,
         true,
         QStringLiteral(
             "ffmpeg timed out after 45s \u2013 file may be on a slow/unreachable volume"),
         texts::kReasonTimedOut, false, QStringLiteral("timeout")},
        {"FfmpegMissing", AnalysisError::ffmpegBinaryMissing(), Kind::CountedFailure,
         texts::kStageStatusFailed, 3, false, QStringLiteral("ffmpeg binary missing"),
         QStringLiteral("ffmpeg binary missing"), true, QStringLiteral("ffmpegBinaryMissing")},
        {"FfmpegFailed", AnalysisError::ffmpegFailed(1, longOutput), Kind::CountedFailure,
         texts::kStageStatusFailed, 3, false,
         QStringLiteral("ffmpeg exit 1: ") + QString(300, QLatin1Char('z')),
         QStringLiteral("ffmpeg exit 1: ") + QString(300, QLatin1Char('z')), false,
         QStringLiteral("ffmpegFailed")},
        {"BookmarkNotCreated", bookmarkError(BookmarkError::Kind::CreationFailed),
         Kind::CountedFailure, texts::kStageStatusFailed, 3, false,
         bookmarkError(BookmarkError::Kind::CreationFailed).description(), texts::kReasonUnexpected,
         true, QStringLiteral("unknown")},
        {"SomethingElse", Error{QStringLiteral("other"), 9, QStringLiteral("odd"), false},
         Kind::CountedFailure, texts::kStageStatusFailed, 3, false, QStringLiteral("odd"),
         texts::kReasonUnexpected, true, QStringLiteral("unknown")},
    };
}

TEST(AnalysisFailureClassification, EachErrorHasItsRowChangeTextsAndReport)
{
    for (const ClassificationCase& c : classificationCases()) {
        // The expectations below do not stop the loop, so the trace tells which row a mismatch
        // belongs to.
        SCOPED_TRACE(c.name);
        const FailureDecision decision = classifyAnalysisFailure(c.error);
        EXPECT_EQ(decision.kind, c.kind);
        EXPECT_EQ(decision.stage, c.stage);
        EXPECT_EQ(failureReasonCode(c.error), c.code);
        if (c.kind != Kind::CountedFailure) {
            continue;
        }
        EXPECT_EQ(decision.cap, c.cap);
        EXPECT_EQ(decision.timeout, c.timeout);
        EXPECT_EQ(decision.detail, c.detail);
        EXPECT_EQ(decision.storedReason, c.reason);
        EXPECT_EQ(decision.reported, c.reported);
        // The line must carry the detail, not the stored reason; rows where the two differ would
        // expose a mix-up.
        EXPECT_EQ(decision.logLine(QStringLiteral("Song")),
                  QStringLiteral("Analysis failed: Song \u2014 ") + c.detail);
    }
}

// Both cancellations reset the row, so the exact wording here is what keeps them apart in a log.
TEST(AnalysisFailureClassification, LogLinesNameTheTrack)
{
    EXPECT_EQ(classifyAnalysisFailure(AnalysisError::cancelled()).logLine(QStringLiteral("Song")),
              QStringLiteral("analyzeTrack: cancelled, reset to pending \u2014 Song"));
    EXPECT_EQ(
        classifyAnalysisFailure(cancellationError()).logLine(QStringLiteral("Song")),
        QStringLiteral(
            "analyzeTrack: task cancelled (bare CancellationError), reset to pending \u2014 Song"));
    EXPECT_EQ(classifyAnalysisFailure(bookmarkError(BookmarkError::Kind::ResolutionFailed))
                  .logLine(QStringLiteral("S")),
              QStringLiteral("analyzeTrack: file unreachable \u2014 S"));
    EXPECT_EQ(classifyAnalysisFailure(cancellationError()).logLevel, LogLevel::Info);
}

// Applies the failure of `error` to a row with the given history, `times` times.
storage::Track failRepeatedly(const AnalysisRunError& error, int times, qint64 attempts = 0)
{
    // Starts as a row in the middle of a run, so a later Pending must have been set by the
    // decision.
    storage::Track track;
    track.analysisStatus = AnalysisStatus::Running;
    track.analysisAttempts = attempts;
    // One decision serves every round because the running count lives in the track, not in the
    // decision.
    const FailureDecision decision = classifyAnalysisFailure(error);
    for (int i = 0; i < times; ++i) {
        // Round i is stamped with day i + 1, so a test can tell which one wrote a date. The single
        // digit limits this to nine rounds.
        applyFailureDecision(decision, track, QStringLiteral("2026-05-0%1T00:00:00Z").arg(i + 1));
    }
    return track;
}

TEST(AnalysisFailureMutation, TimeoutsFailAtTheSecondAttempt)
{
    const storage::Track once = failRepeatedly(AnalysisError::timeout(45), 1);
    EXPECT_EQ(once.analysisStatus, AnalysisStatus::Pending);
    EXPECT_EQ(once.analysisAttempts, 1);
    EXPECT_FALSE(once.analysisFailureReason.has_value());

    const storage::Track twice = failRepeatedly(AnalysisError::timeout(45), 2);
    EXPECT_EQ(twice.analysisStatus, AnalysisStatus::Failed);
    EXPECT_EQ(twice.analysisAttempts, 2);
    EXPECT_EQ(twice.analysisFailureReason, texts::kReasonTimedOut);
    // The second round's stamp: the failure time is that of the attempt that reached the cap.
    EXPECT_EQ(twice.analysisFailedAt, QStringLiteral("2026-05-02T00:00:00Z"));
    EXPECT_EQ(twice.updatedAt, QStringLiteral("2026-05-02T00:00:00Z"));

    // The count is shared by every kind of failure.
    const storage::Track afterOther = failRepeatedly(AnalysisError::timeout(45), 1, 1);
    EXPECT_EQ(afterOther.analysisStatus, AnalysisStatus::Failed);
}

TEST(AnalysisFailureMutation, OtherFailuresFailAtTheThird)
{
    const AnalysisRunError parse = AnalysisError::parseFailure(QStringLiteral("all"));
    // Each call builds a fresh row, so these two attempts do not add to the three below.
    EXPECT_EQ(failRepeatedly(parse, 2).analysisStatus, AnalysisStatus::Pending);
    const storage::Track third = failRepeatedly(parse, 3);
    EXPECT_EQ(third.analysisStatus, AnalysisStatus::Failed);
    EXPECT_EQ(third.analysisAttempts, 3);
    EXPECT_EQ(third.analysisFailureReason, texts::kReasonMeasurementsUnreadable);
}

// One earlier attempt plus this one makes 2, under the cap of 3. The row goes back to Pending, and
// the reason and time of the earlier failure must survive.
TEST(AnalysisFailureMutation, BelowTheCapTheOldReasonStays)
{
    storage::Track track;
    track.analysisAttempts = 1;
    track.analysisFailureReason = QStringLiteral("earlier");
    track.analysisFailedAt = QStringLiteral("2026-01-01T00:00:00Z");
    applyFailureDecision(classifyAnalysisFailure(AnalysisError::ffmpegBinaryMissing()), track,
                         QStringLiteral("2026-05-01T00:00:00Z"));
    EXPECT_EQ(track.analysisStatus, AnalysisStatus::Pending);
    EXPECT_EQ(track.analysisFailureReason, QStringLiteral("earlier"));
    EXPECT_EQ(track.analysisFailedAt, QStringLiteral("2026-01-01T00:00:00Z"));
}

// Each row has a history, so a wrongly added attempt would show. A denied file is Failed at once
// with 1 attempt, so Failed does not imply that a cap was reached.
TEST(AnalysisFailureMutation, ResetUnreachableAndDeniedCountNothing)
{
    const storage::Track reset = failRepeatedly(AnalysisError::cancelled(), 1, 2);
    EXPECT_EQ(reset.analysisStatus, AnalysisStatus::Pending);
    EXPECT_EQ(reset.analysisAttempts, 2);

    const storage::Track gone =
        failRepeatedly(bookmarkError(BookmarkError::Kind::ResolutionFailed), 1, 1);
    EXPECT_EQ(gone.analysisStatus, AnalysisStatus::Unreachable);
    EXPECT_EQ(gone.analysisFailureReason, texts::kReasonNotLocated);
    EXPECT_EQ(gone.analysisAttempts, 1);

    const storage::Track denied =
        failRepeatedly(bookmarkError(BookmarkError::Kind::AccessDenied), 1, 1);
    EXPECT_EQ(denied.analysisStatus, AnalysisStatus::Failed);
    EXPECT_EQ(denied.analysisFailureReason, QStringLiteral("tcc_denied"));
    EXPECT_EQ(denied.analysisAttempts, 1);
}

TEST(AnalysisFailureTexts, LastCharactersKeepWholeCharacters)
{
    EXPECT_EQ(lastCharacters(QStringLiteral("abc"), 300), QStringLiteral("abc"));
    // An emoji is two UTF-16 units but one character: it is never cut in half.
    const QString text = QStringLiteral("x\U0001F600yz");
    // The text has 4 characters in 5 UTF-16 units. The last 3 characters take 4 units; counting 3
    // units instead would start in the middle of the emoji.
    EXPECT_EQ(lastCharacters(text, 3), QStringLiteral("\U0001F600yz"));
    EXPECT_EQ(lastCharacters(text, 2), QStringLiteral("yz"));
}

}  // namespace
}  // namespace quelto::library
