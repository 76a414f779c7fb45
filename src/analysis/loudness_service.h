#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <variant>

#include "analysis/analysis_error.h"
#include "analysis/loudness_parser.h"
#include "platform/cancel_token.h"
#include "platform/result.h"

class QThreadPool;

namespace quelto::analysis {

// What a loudness run fails with: one of the analysis errors, or the process runner's own error
// passed through unchanged (ffmpeg could not be started; the caller cancelled before or while
// ffmpeg ran, which is marked as a cancellation).
using LoudnessError = std::variant<AnalysisError, Error>;

// The generic form of either, for Logger::logError.
Error toError(const LoudnessError& error);

// ffmpeg's time budget in whole seconds: 600 without a usable duration, else the larger of 45
// and the integer part of duration * 0.1 + 15. The analysis queue shows it and crash recovery
// counts a run as stuck beyond four times it.
int loudnessBudgetSeconds(std::optional<double> durationHint);

// The ffmpeg command line: EBU R128 loudness with true peak, then the audio statistics, decoded
// to nowhere. The path goes in with the "file:" prefix, so no part of it reads as an option.
QStringList loudnessArguments(const QString& filePath);

// Measures integrated loudness, loudness range, true peak, RMS level and crest factor of one
// file by running ffmpeg under a time budget. It keeps no state between calls: analyze() may run
// on several threads at once. It logs nothing; the caller logs and classifies failures.
class LoudnessService {
public:
    static constexpr std::chrono::seconds kKillGrace{5};

    // `ffmpegPath` as FfmpegLocator found it; empty when there is none, and then every analysis
    // fails with AnalysisError::ffmpegBinaryMissing without starting anything.
    explicit LoudnessService(QString ffmpegPath);
    ~LoudnessService();
    LoudnessService(const LoudnessService&) = delete;
    LoudnessService& operator=(const LoudnessService&) = delete;

    // Blocks the calling thread until ffmpeg has ended or its budget has run out.
    [[nodiscard]] Result<AnalysisOutcome, LoudnessError> analyze(
        const QString& filePath, std::optional<double> durationHint,
        const CancelToken& cancel = {}) const;

    // The same with the budget given directly.
    [[nodiscard]] Result<AnalysisOutcome, LoudnessError> analyzeWithin(
        const QString& filePath, int budgetSeconds, const CancelToken& cancel = {}) const;

    // analyze() on the service's own threads; the future never reports an exception.
    QFuture<Result<AnalysisOutcome, LoudnessError>> analyzeAsync(
        const QString& filePath, std::optional<double> durationHint,
        const CancelToken& cancel = {}) const;

    const QString& ffmpegPath() const { return m_ffmpegPath; }

private:
    QString m_ffmpegPath;
    std::unique_ptr<QThreadPool> m_pool;
};

}  // namespace quelto::analysis
