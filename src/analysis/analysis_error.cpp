/*
 * Builds the failure values of a loudness analysis and turns them into text or the generic Error.
 * Each factory sets the kind and just the fields that kind uses; the rest keep their defaults, so
 * errors made from equal arguments compare equal. The readers choose by kind alone, and toError()
 * takes its message from description().
 */
#include "analysis/analysis_error.h"

namespace quelto::analysis {

AnalysisError AnalysisError::ffmpegFailed(int exitCode, QString stderrText)
{
    AnalysisError e;
    e.kind = Kind::FfmpegFailed;
    e.exitCode = exitCode;
    e.stderrText = std::move(stderrText);
    return e;
}

AnalysisError AnalysisError::parseFailure(QString missing)
{
    AnalysisError e;
    e.kind = Kind::ParseFailure;
    e.missing = std::move(missing);
    return e;
}

AnalysisError AnalysisError::timeout(int seconds)
{
    AnalysisError e;
    e.kind = Kind::Timeout;
    e.seconds = seconds;
    return e;
}

AnalysisError AnalysisError::ffmpegBinaryMissing()
{
    AnalysisError e;
    e.kind = Kind::FfmpegBinaryMissing;
    return e;
}

AnalysisError AnalysisError::cancelled()
{
    AnalysisError e;
    e.kind = Kind::Cancelled;
    return e;
}

QString AnalysisError::caseName() const
{
    // Cancelled leaves by break and shares the final return; without a default label a compiler
    // can still warn about a Kind left out.
    switch (kind) {
        case Kind::FfmpegFailed:
            return QStringLiteral("ffmpegFailed");
        case Kind::ParseFailure:
            return QStringLiteral("parseFailure");
        case Kind::Timeout:
            return QStringLiteral("timeout");
        case Kind::FfmpegBinaryMissing:
            return QStringLiteral("ffmpegBinaryMissing");
        case Kind::Cancelled:
            break;
    }
    return QStringLiteral("cancelled");
}

QString AnalysisError::description() const
{
    switch (kind) {
        case Kind::FfmpegFailed:
            // The error output goes in last, so a %1 inside it stays plain text. Trimming after
            // the cut can leave fewer than 300 characters.
            return QStringLiteral("ffmpeg exited with status %1: %2")
                .arg(exitCode)
                .arg(stderrText.right(300).trimmed());
        case Kind::ParseFailure:
            return QStringLiteral("no loudness figures in ffmpeg output (missing: %1)")
                .arg(missing);
        case Kind::Timeout:
            return QStringLiteral("ffmpeg did not finish within %1 s").arg(seconds);
        case Kind::FfmpegBinaryMissing:
            return QStringLiteral("ffmpeg executable not found");
        case Kind::Cancelled:
            break;
    }
    return QStringLiteral("loudness analysis cancelled");
}

Error AnalysisError::toError() const
{
    // The code is the position in Kind, FfmpegFailed 0 to Cancelled 4, so reordering the cases
    // changes it.
    return Error{QString::fromLatin1(kAnalysisErrorDomain), static_cast<int>(kind), description(),
                 kind == Kind::Cancelled};
}

}  // namespace quelto::analysis
