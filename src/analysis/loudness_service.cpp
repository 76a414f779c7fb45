#include "analysis/loudness_service.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <limits>

#include "platform/thread_priority.h"
#include "platform/bounded_process.h"
#include "platform/ffmpeg_locator.h"

namespace quelto::analysis {
namespace {

constexpr int kBudgetWithoutDuration = 600;
constexpr int kMinimumBudget = 45;

// ffmpeg prints container tags as they are stored, and old tags are often Latin-1; the figures
// are plain ASCII, so a stray byte must not cost the whole output. Invalid sequences become
// U+FFFD instead of voiding the text.
QString decodeOutput(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

}  // namespace

Error toError(const LoudnessError& error)
{
    if (const auto* analysis = std::get_if<AnalysisError>(&error)) {
        return analysis->toError();
    }
    return std::get<Error>(error);
}

int loudnessBudgetSeconds(std::optional<double> durationHint)
{
    // No hint, zero, negative, NaN and infinity all mean "no usable duration".
    if (!durationHint || !(*durationHint > 0) || !std::isfinite(*durationHint)) {
        return kBudgetWithoutDuration;
    }
    const double v = *durationHint * 0.1 + 15.0;
    if (v >= double(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return std::max(static_cast<int>(v), kMinimumBudget);
}

QStringList loudnessArguments(const QString& filePath)
{
    return {QStringLiteral("-nostdin"),
            QStringLiteral("-i"),
            FfmpegLocator::inputArgument(filePath),
            QStringLiteral("-af"),
            QStringLiteral("ebur128=peak=true,astats"),
            QStringLiteral("-f"),
            QStringLiteral("null"),
            QStringLiteral("/dev/null")};
}

LoudnessService::LoudnessService(QString ffmpegPath)
    : m_ffmpegPath(std::move(ffmpegPath)), m_pool(std::make_unique<QThreadPool>())
{
    // The analysis queue runs one file at a time; a second thread lets an overlapping call
    // (a settings task, say) start without waiting for a long run.
    m_pool->setMaxThreadCount(2);
}

LoudnessService::~LoudnessService() { m_pool->waitForDone(); }

Result<AnalysisOutcome, LoudnessError> LoudnessService::analyze(const QString& filePath,
                                                                std::optional<double> durationHint,
                                                                const CancelToken& cancel) const
{
    return analyzeWithin(filePath, loudnessBudgetSeconds(durationHint), cancel);
}

Result<AnalysisOutcome, LoudnessError> LoudnessService::analyzeWithin(
    const QString& filePath, int budgetSeconds, const CancelToken& cancel) const
{
    const QFileInfo executable(m_ffmpegPath);
    if (m_ffmpegPath.isEmpty() || !executable.isFile() || !executable.isExecutable()) {
        return fail(LoudnessError(AnalysisError::ffmpegBinaryMissing()));
    }
    if (cancel.isCancelled()) {
        return fail(LoudnessError(cancellationError()));
    }

    const auto run = import::BoundedProcess::run(
        m_ffmpegPath, loudnessArguments(filePath), std::chrono::seconds(budgetSeconds),
        std::chrono::duration_cast<std::chrono::milliseconds>(kKillGrace), cancel);
    if (!run) {
        return fail(LoudnessError(run.error()));
    }
    // A cancel that came after ffmpeg had ended still wins over whatever it produced.
    if (cancel.isCancelled()) {
        return fail(LoudnessError(AnalysisError::cancelled()));
    }

    switch (run->ending) {
        case import::BoundedProcessResult::Ending::Success: {
            auto outcome = loudness::parseLoudnessOutput(decodeOutput(run->standardError));
            if (!outcome) {
                return fail(LoudnessError(outcome.error()));
            }
            return *std::move(outcome);
        }
        case import::BoundedProcessResult::Ending::Failed:
            return fail(LoudnessError(
                AnalysisError::ffmpegFailed(run->exitCode, decodeOutput(run->standardError))));
        case import::BoundedProcessResult::Ending::TimedOut:
            break;
    }
    return fail(LoudnessError(AnalysisError::timeout(budgetSeconds)));
}

QFuture<Result<AnalysisOutcome, LoudnessError>> LoudnessService::analyzeAsync(
    const QString& filePath, std::optional<double> durationHint, const CancelToken& cancel) const
{
    return QtConcurrent::run(m_pool.get(), [this, filePath, durationHint, cancel] {
        // Below playback and the GUI, with the ffmpeg it starts.
        lowerCurrentThreadPriority();
        return analyze(filePath, durationHint, cancel);
    });
}

}  // namespace quelto::analysis
