#pragma once

#include <QString>
#include <variant>

#include "analysis/analysis_error.h"
#include "platform/logger.h"
#include "import/bookmark_resolver.h"
#include "platform/result.h"

namespace quelto::storage {
struct Track;
}

namespace quelto::library {

// An error that ends a track's analysis after the track was marked running: a loudness error,
// a bookmark that could not be followed again, or any other error (the staging copy, ffmpeg
// that could not be started, a cancellation of the run, marked Error::cancellation).
using AnalysisRunError = std::variant<analysis::AnalysisError, import::BookmarkError, Error>;

QString describe(const AnalysisRunError& error);

// The error of a run that read `copy` (a staging copy) of the user's file at `source`, as the
// user's file would have given it: where ffmpeg's output names the copy, by its path or by its
// bare file name, it names `source`. The reason stored and shown, and the log line, then
// name the file the user knows rather than a temporary one that is already gone.
void nameSourceFile(AnalysisRunError& error, const QString& copy, const QString& source);
// The generic form, for crash reports; cancellations stay marked.
Error toError(const AnalysisRunError& error);

// What an analysis error means for the track's row, and what is logged and reported after
// the row is written. A pure function of the error.
struct FailureDecision {
    enum class Kind {
        Reset,           // back to pending, nothing counted
        Unreachable,     // unreachable, "could not be located"
        Denied,          // failed with "tcc_denied", attempts unchanged
        CountedFailure,  // attempts + 1; pending below the cap, failed at it
    };

    Kind kind = Kind::CountedFailure;
    QString stage;  // of the row write
    LogLevel logLevel = LogLevel::Error;

    // CountedFailure only.
    int cap = 3;
    bool timeout = false;
    QString detail;        // for the log line
    QString storedReason;  // written at the cap (the timeout text when timeout is set)
    bool reported = false;

    // The log line written after the row write; `name` is the track's title or id.
    QString logLine(const QString& name) const;
};

FailureDecision classifyAnalysisFailure(const AnalysisRunError& error);

// Applies the decision's row change to `track` as read inside the write, `now` being the
// write's timestamp.
void applyFailureDecision(const FailureDecision& decision, storage::Track& track,
                          const QString& now);

// The short code sent with crash reports: "ffmpegFailed", "ffmpegBinaryMissing",
// "parseFailure", "timeout", "cancelled", or "unknown" for anything else.
QString failureReasonCode(const AnalysisRunError& error);

// The last `count` user-perceived characters of `text` (all of it when shorter).
QString lastCharacters(const QString& text, qsizetype count);

}  // namespace quelto::library
