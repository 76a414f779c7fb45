#pragma once

#include <QString>

#include "platform/result.h"

namespace quelto::analysis {

// Why a loudness analysis gave no outcome. It carries no display texts of its own: the analysis
// run classifies the case into a stored reason. description() is the plain text for logs.
struct AnalysisError {
    // Order of the cases is part of the contract of the failure classification.
    enum class Kind {
        FfmpegFailed,         // non-zero exit: exitCode and the whole error output
        ParseFailure,         // exit 0 but no figure could be read: missing is always "all"
        Timeout,              // the time budget ran out: seconds is that budget
        FfmpegBinaryMissing,  // no ffmpeg executable could be found
        Cancelled,            // the caller had cancelled by the time ffmpeg ended
    };

    Kind kind = Kind::Cancelled;
    int exitCode = 0;    // FfmpegFailed
    QString stderrText;  // FfmpegFailed: the full error output, neither shortened nor redacted
    QString missing;     // ParseFailure
    int seconds = 0;     // Timeout

    static AnalysisError ffmpegFailed(int exitCode, QString stderrText);
    static AnalysisError parseFailure(QString missing);
    static AnalysisError timeout(int seconds);
    static AnalysisError ffmpegBinaryMissing();
    static AnalysisError cancelled();

    // "ffmpegFailed", "parseFailure", "timeout", "ffmpegBinaryMissing" or "cancelled".
    QString caseName() const;
    // A one-line text for logs; ffmpeg's output is cut to its last 300 characters here.
    QString description() const;
    // The generic form for Logger::logError; a cancellation is marked so it is never reported.
    Error toError() const;

    friend bool operator==(const AnalysisError&, const AnalysisError&) = default;
};

inline constexpr auto kAnalysisErrorDomain = "analysis";

}  // namespace quelto::analysis
