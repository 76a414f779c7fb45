/*
 * Turns the error that ended an analysis run into a decision about the track's row, and applies
 * it. classifyAnalysisFailure chooses the decision from the error alone, applyFailureDecision
 * writes it into the row, and logLine words it for the log. Only a counted failure consults the
 * row's attempt count, which settles whether the track is tried again or marked failed. The other
 * functions describe or convert the error variant, or tidy ffmpeg's output before it is stored.
 */
#include "library/analysis_failure.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

#include "import/storage_classification.h"
#include "library/library_texts.h"
#include "storage/track_record.h"

namespace quelto::library {

using analysis::AnalysisError;
using analysis::AnalysisStatus;
using import::BookmarkError;

namespace {

// A cap is compared with the count after it is raised: with 3, the first two failures leave the
// track pending and the third marks it failed. Time-outs get one try fewer.
constexpr int kAttemptCap = 3;
constexpr int kTimeoutAttemptCap = 2;
constexpr qsizetype kFfmpegOutputTail = 300;

// Sees only the cancellation flag of a plain Error. AnalysisError has its own Cancelled kind,
// which classifyAnalysisFailure tests separately.
bool isTaskCancellation(const AnalysisRunError& error)
{
    const auto* plain = std::get_if<Error>(&error);
    return plain && plain->cancellation;
}

bool isPermissionDenial(const AnalysisRunError& error)
{
    if (const auto* plain = std::get_if<Error>(&error)) {
        return import::isPermissionDenied(*plain);
    }
    if (const auto* bookmark = std::get_if<BookmarkError>(&error)) {
        // The underlying error may be absent, so it is tested before it is read.
        return bookmark->underlying && import::isPermissionDenied(*bookmark->underlying);
    }
    return false;
}

// The two flags at the end are timeout and reported, in that order; swapped, they would still
// compile. The log level keeps its default, Error.
FailureDecision counted(QString detail, QString storedReason, int cap, bool timeout, bool reported)
{
    FailureDecision decision;
    decision.kind = FailureDecision::Kind::CountedFailure;
    decision.stage = texts::kStageStatusFailed;
    decision.detail = std::move(detail);
    decision.storedReason = std::move(storedReason);
    decision.cap = cap;
    decision.timeout = timeout;
    decision.reported = reported;
    return decision;
}

FailureDecision countedFailure(const AnalysisRunError& error)
{
    // Tested before the error's kind, so that a denied file gets the permission reason and no
    // report instead of ending in the unexpected case below. Unlike a bookmark's AccessDenied,
    // this denial does count as an attempt.
    if (isPermissionDenial(error)) {
        return counted(texts::kReasonPermissionDenied, texts::kReasonPermissionDenied, kAttemptCap,
                       false, false);
    }
    if (const auto* analysisError = std::get_if<AnalysisError>(&error)) {
        switch (analysisError->kind) {
            case AnalysisError::Kind::ParseFailure:
                return counted(texts::kReasonMeasurementsUnreadable,
                               texts::kReasonMeasurementsUnreadable, kAttemptCap, false, true);
            case AnalysisError::Kind::Timeout:
                // The log detail carries the seconds, while the stored reason is a fixed text.
                return counted(texts::timeoutDetail(analysisError->seconds), texts::kReasonTimedOut,
                               kTimeoutAttemptCap, true, false);
            case AnalysisError::Kind::FfmpegBinaryMissing:
                return counted(texts::kReasonFfmpegMissing, texts::kReasonFfmpegMissing,
                               kAttemptCap, false, true);
            case AnalysisError::Kind::FfmpegFailed: {
                // Only the end of the output is kept. It is inserted last, so a percent sign and
                // digit inside it are not taken for a place marker. The same text becomes the
                // stored reason, so nameSourceFile has to run before classification.
                const QString detail =
                    QStringLiteral("ffmpeg exit %1: %2")
                        .arg(analysisError->exitCode)
                        .arg(lastCharacters(analysisError->stderrText, kFfmpegOutputTail));
                return counted(detail, detail, kAttemptCap, false, false);
            }
            case AnalysisError::Kind::Cancelled:
                break;  // classified before counting
        }
    }
    // Whatever has no case of its own is stored under a general reason; its full description goes
    // to the log only.
    return counted(describe(error), texts::kReasonUnexpected, kAttemptCap, false, true);
}

}  // namespace

QString describe(const AnalysisRunError& error)
{
    return std::visit([](const auto& e) { return e.description(); }, error);
}

// With the copy /tmp/q/c1.wav and the source /music/a.wav, both "/tmp/q/c1.wav: bad" and "c1.wav:
// bad" become "/music/a.wav: bad". Empty search texts are kept out because QString::replace would
// insert the source around every character.
void nameSourceFile(AnalysisRunError& error, const QString& copy, const QString& source)
{
    auto* analysisError = std::get_if<AnalysisError>(&error);
    if (!analysisError || analysisError->kind != AnalysisError::Kind::FfmpegFailed ||
        copy.isEmpty()) {
        return;
    }
    // The whole path first: its file name alone would leave the copy's folder in front.
    QString& output = analysisError->stderrText;
    output.replace(copy, source);
    if (const QString name = QFileInfo(copy).fileName(); !name.isEmpty()) {
        output.replace(name, source);
    }
}

Error toError(const AnalysisRunError& error)
{
    return std::visit(
        [](const auto& e) -> Error {
            using E = std::decay_t<decltype(e)>;
            // The branch is chosen at compile time for each alternative, so a plain Error needs no
            // toError of its own.
            if constexpr (std::is_same_v<E, Error>) {
                return e;
            } else {
                return e.toError();
            }
        },
        error);
}

QString FailureDecision::logLine(const QString& name) const
{
    switch (kind) {
        // Both sorts of cancellation share this kind, and the stage text tells them apart;
        // changing a decision's stage therefore changes its log line too.
        case Kind::Reset:
            return (stage == texts::kStageStatusCancelled ? texts::kLogCancelledReset
                                                          : texts::kLogTaskCancelledReset)
                .arg(name);
        case Kind::Unreachable:
            return texts::kLogUnreachable.arg(name);
        case Kind::Denied:
            return texts::kLogDenied.arg(name);
        case Kind::CountedFailure:
            break;
    }
    // The two-argument arg fills both places in one pass, so a "%2" in a track's title stays as it
    // is.
    return texts::kLogFailed.arg(name, detail);
}

// Cancellations are settled first and the two bookmark kinds next, because countedFailure would
// charge an attempt for any error that reaches it.
FailureDecision classifyAnalysisFailure(const AnalysisRunError& error)
{
    FailureDecision decision;
    if (const auto* analysisError = std::get_if<AnalysisError>(&error);
        analysisError && analysisError->kind == AnalysisError::Kind::Cancelled) {
        decision.kind = FailureDecision::Kind::Reset;
        decision.stage = texts::kStageStatusCancelled;
        decision.logLevel = LogLevel::Info;
        return decision;
    }
    if (isTaskCancellation(error)) {
        decision.kind = FailureDecision::Kind::Reset;
        decision.stage = texts::kStageStatusTaskCancelled;
        decision.logLevel = LogLevel::Info;
        return decision;
    }
    if (const auto* bookmark = std::get_if<BookmarkError>(&error)) {
        if (bookmark->kind == BookmarkError::Kind::ResolutionFailed) {
            decision.kind = FailureDecision::Kind::Unreachable;
            decision.stage = texts::kStageStatusUnreachable;
            return decision;
        }
        if (bookmark->kind == BookmarkError::Kind::AccessDenied) {
            decision.kind = FailureDecision::Kind::Denied;
            decision.stage = texts::kStageStatusDenied;
            return decision;
        }
    }
    return countedFailure(error);
}

void applyFailureDecision(const FailureDecision& decision, storage::Track& track,
                          const QString& now)
{
    switch (decision.kind) {
        // Attempts, reason and failure time from earlier runs stay as they were.
        case FailureDecision::Kind::Reset:
            track.analysisStatus = AnalysisStatus::Pending;
            break;
        case FailureDecision::Kind::Unreachable:
            track.analysisStatus = AnalysisStatus::Unreachable;
            track.analysisFailureReason = texts::kReasonNotLocated;
            track.analysisFailedAt = now;
            break;
        case FailureDecision::Kind::Denied:
            track.analysisStatus = AnalysisStatus::Failed;
            track.analysisFailureReason = texts::kReasonPermissionDenied;
            track.analysisFailedAt = now;
            break;
        case FailureDecision::Kind::CountedFailure:
            // All kinds of failure share one count, but each brings its own cap. After one
            // unreadable measurement, a first time-out makes the count 2, which is not below the
            // time-out cap of 2, so the track fails at once.
            track.analysisAttempts += 1;
            if (track.analysisAttempts < decision.cap) {
                track.analysisStatus = AnalysisStatus::Pending;
            } else {
                // The reason and the time are written only here; below the cap the row shows no
                // trace of the failure but the raised count.
                track.analysisStatus = AnalysisStatus::Failed;
                track.analysisFailureReason =
                    decision.timeout ? texts::kReasonTimedOut : decision.storedReason;
                track.analysisFailedAt = now;
            }
            break;
    }
    track.updatedAt = now;
}

QString failureReasonCode(const AnalysisRunError& error)
{
    if (const auto* analysisError = std::get_if<AnalysisError>(&error)) {
        return analysisError->caseName();
    }
    return QStringLiteral("unknown");
}

QString lastCharacters(const QString& text, qsizetype count)
{
    // A user-perceived character takes at least one UTF-16 unit, so a text with no more units than
    // `count` needs no scan.
    if (text.size() <= count) {
        return text;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype start = text.size();
    // Steps back one grapheme at a time, so an accent or surrogate pair is not cut apart. For
    // "abcde" and 3, start goes 5, 4, 3, 2 and the result is "cde".
    for (qsizetype n = 0; n < count && start > 0; ++n) {
        start = finder.toPreviousBoundary();
    }
    // The finder returns -1 when it has no earlier boundary; that is read as the start of the
    // text.
    return text.mid(std::max<qsizetype>(start, 0));
}

}  // namespace quelto::library
