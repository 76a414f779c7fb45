#include "library/analysis_pipeline.h"

#include <cmath>
#include <memory>

#include "analysis/sound_analysis_service.h"
#include "app/logger.h"
#include "import/staging.h"
#include "library/library_texts.h"
#include "platform/values.h"

namespace quelto::library {

using analysis::AnalysisError;
using analysis::SoundReadError;

namespace {

AnalysisRunError fromLoudnessError(const analysis::LoudnessError& error)
{
    if (const auto* analysisError = std::get_if<AnalysisError>(&error)) {
        return *analysisError;
    }
    return std::get<Error>(error);
}

// The decode pass has its own stop flag; a cancel of the run sets it.
class PassCancel {
public:
    explicit PassCancel(const CancelToken& run)
    {
        analysis::CancelToken pass = m_pass;
        m_registration = run.onCancel([pass] { pass.cancel(); });
    }
    const analysis::CancelToken& token() const { return m_pass; }

private:
    analysis::CancelToken m_pass;
    CancelRegistration m_registration;
};

}  // namespace

AnalysisServices AnalysisServices::system(const QString& ffmpegPath, const QString& stagingFolder)
{
    auto resolver = std::make_shared<import::BookmarkResolver>();
    auto staging = std::make_shared<import::StagingCopies>(stagingFolder);
    auto loudness = std::make_shared<analysis::LoudnessService>(ffmpegPath);
    auto sound = std::make_shared<analysis::SoundAnalysisService>();

    AnalysisServices services;
    services.resolveBookmark = [resolver](const std::optional<QByteArray>& bookmark,
                                          const QString& storedPath) {
        return resolver->resolve(bookmark, storedPath);
    };
    services.withStagingCopy =
        [staging](const QString& source,
                  const std::function<void(const QString&)>& use) -> std::optional<Error> {
        const Result<void> run =
            staging->withStagingCopy<void>(source, [&](const QString& copy) -> Result<void> {
                use(copy);
                return {};
            });
        if (!run) {
            return run.error();
        }
        return std::nullopt;
    };
    services.measureLoudness = [loudness](const QString& path, std::optional<double> durationHint,
                                          const CancelToken& cancel) {
        return loudness->analyze(path, durationHint, cancel);
    };
    services.readSound = [sound](const QString& path, bool detectTempo, const CancelToken& cancel) {
        const PassCancel passCancel(cancel);
        std::vector<analysis::PassSlot> extras;
        std::shared_ptr<analysis::TempoKeyAnalyzer> tempo;
        if (detectTempo) {
            tempo = std::make_shared<analysis::TempoKeyAnalyzer>();
            extras.push_back(analysis::PassSlot{tempo, std::nullopt});
        }
        const analysis::SoundAnalysis pass =
            sound->analyze(path, std::move(extras), passCancel.token());
        SoundReadings readings;
        readings.waveform = pass.waveform;
        readings.spectrum = pass.spectrum;
        if (tempo && !pass.extras.empty()) {
            // The combined pass does not hand out its decode error; a slot that finished is
            // read as it stands.
            readings.tempo = analysis::tempoKeyOutcome(pass.extras.front(), std::nullopt, *tempo);
        }
        return readings;
    };
    return services;
}

std::optional<QString> bandSpectrumText(const analysis::BandResult& bands)
{
    QStringList numbers;
    for (double share : bands.spectrum) {
        const std::optional<QString> text = formatDouble(share);
        if (!text) {
            return std::nullopt;
        }
        numbers << *text;
    }
    return QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']');
}

std::optional<double> storedBpm(std::optional<double> detected)
{
    if (!detected || !(*detected > 0) || !std::isfinite(*detected)) {
        return std::nullopt;
    }
    return std::round(*detected);  // halves away from zero
}

AnalysisRunResult runAnalysisPipeline(const AnalysisServices& services, const QString& path,
                                      const storage::Track& track, const CancelToken& cancel)
{
    auto loudness = services.measureLoudness(path, track.durationSeconds, cancel);
    if (!loudness) {
        return fail(fromLoudnessError(loudness.error()));
    }

    AnalysisPipelineResult result;
    result.outcome = std::move(*loudness);
    const bool detectTempo = !track.bpm.has_value();
    const SoundReadings sound = services.readSound(path, detectTempo, cancel);
    // A stop of the queue cancels the one decode pass of all three reads; none of this run's
    // results is kept then. A read that overran its own budget is no cancellation of the run.
    if (cancel.isCancelled()) {
        return fail(AnalysisRunError(AnalysisError::cancelled()));
    }

    const Logger& log = Logger::analysis();
    if (sound.waveform) {
        result.peaks = *sound.waveform;
    } else {
        log.error(texts::kLogWaveformSkipped.arg(sound.waveform.error().describe()));
    }
    if (sound.spectrum) {
        result.bands = *sound.spectrum;
    } else {
        log.error(texts::kLogSpectrumSkipped.arg(sound.spectrum.error().describe()));
    }
    if (sound.tempo) {
        if (*sound.tempo) {
            const analysis::TempoKeyResult& tempo = **sound.tempo;
            // A tempo without any confidence comes from a window without rhythm (silence):
            // it is no tempo.
            if (tempo.bpmConfidence > 0) {
                result.detectedBpm = tempo.bpm;
            }
        } else {
            log.error(texts::kLogTempoSkipped.arg(analysis::describe(sound.tempo->error())));
        }
    }
    return result;
}

AnalysisRunResult runStagedAnalysis(
    const AnalysisServices& services, const storage::Track& track,
    const std::optional<QByteArray>& bookmark,
    const std::function<void(const QByteArray&)>& persistRefreshedBookmark,
    const CancelToken& cancel)
{
    const auto resolved = services.resolveBookmark(bookmark, track.filePath);
    if (!resolved) {
        return fail(AnalysisRunError(resolved.error()));
    }
    if (resolved->refreshedBookmark && persistRefreshedBookmark) {
        persistRefreshedBookmark(*resolved->refreshedBookmark);
    }
    if (cancel.isCancelled()) {
        return fail(AnalysisRunError(AnalysisError::cancelled()));
    }

    std::optional<AnalysisRunResult> result;
    const std::optional<Error> copyError = services.withStagingCopy(
        resolved->path,
        [&](const QString& copy) { result = runAnalysisPipeline(services, copy, track, cancel); });
    if (copyError) {
        return fail(AnalysisRunError(*copyError));
    }
    Q_ASSERT(result.has_value());
    return std::move(*result);
}

}  // namespace quelto::library
