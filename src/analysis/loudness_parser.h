#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "analysis/analysis_error.h"
#include "platform/result.h"

namespace quelto::analysis {

// The five loudness figures of one file, each absent when ffmpeg's output did not give it.
// Values stay exactly as read, infinities and not-a-number included.
struct AnalysisResult {
    std::optional<double> lufsIntegrated;  // LUFS
    std::optional<double> lufsRange;       // LU
    std::optional<double> truePeak;        // dBFS
    std::optional<double> rmsLevel;        // dB
    std::optional<double> crestFactor;     // linear ratio, not dB
};

// One successful loudness run: the figures, the names of the absent ones (never all five; that
// is a parse failure) and, exactly when some are absent, the redacted tail of ffmpeg's output.
struct AnalysisOutcome {
    AnalysisResult result;
    QStringList missingFields;
    std::optional<QString> redactedStderrTail;
};

// Reading of ffmpeg's error output after "ebur128=peak=true,astats". Pure functions.
namespace loudness {

inline constexpr qsizetype kTailCharacters = 4096;

// The figures of the loudness summary and of the overall statistics block; fails with
// AnalysisError::parseFailure("all") when none can be read.
Result<AnalysisOutcome, AnalysisError> parseLoudnessOutput(const QString& stderrText);

// The number after `label` in one report line, before `unit` when given. Drops ffmpeg's
// "[Parsed_x @ 0x..]" prefix first. Absent when the label is missing or no number follows.
std::optional<double> parseLabeledValue(QStringView label, QStringView line, QStringView unit = {});

// The last 4096 user-perceived characters of the output with home and volume paths, UUIDs and
// filter instance addresses replaced, fit for a log or a crash report.
QString redactedTail(const QString& stderrText);

}  // namespace loudness
}  // namespace quelto::analysis
