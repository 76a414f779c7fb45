#include "analysis/track_analysis.h"

#include <QFuture>
#include <memory>
#include <utility>

#include "analysis/tempo_key_analyzer.h"
#include "platform/logger.h"

namespace quelto::analysis {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;

microseconds since(Clock::time_point start)
{
    return std::chrono::duration_cast<microseconds>(Clock::now() - start);
}

}  // namespace

TrackAnalysis::TrackAnalysis(const LoudnessService& loudness, const SoundAnalysisService& sound)
    : m_loudness(loudness), m_sound(sound)
{
}

TrackAnalysisResult TrackAnalysis::run(const TrackAnalysisRequest& request,
                                       const CancelToken& cancel) const
{
    using LoudnessRun = Result<AnalysisOutcome, LoudnessError>;
    const Clock::time_point start = Clock::now();

    // The pass stops when the caller cancels, and when the loudness run has failed.
    const CancelToken passCancel;
    const CancelRegistration forward = cancel.onCancel([passCancel] { passCancel.cancel(); });

    QFuture<std::pair<LoudnessRun, microseconds>> loudness =
        m_loudness.analyzeAsync(request.path, request.durationHint, cancel)
            .then(QtFuture::Launch::Sync, [start, passCancel](LoudnessRun outcome) {
                if (!outcome) {
                    passCancel.cancel();
                }
                return std::pair{std::move(outcome), since(start)};
            });

    std::vector<PassSlot> extras;
    std::shared_ptr<TempoKeyAnalyzer> tempoKey;
    if (request.detectTempoKey) {
        tempoKey = std::make_shared<TempoKeyAnalyzer>();
        extras.push_back(PassSlot{tempoKey, std::nullopt});  // the detector has no time limit
    }
    const microseconds passStart = since(start);
    // Their error lines wait for the loudness run: once it has failed, the run's one line about
    // the file says why, and the reads that the failure stopped or that met the same broken
    // file add nothing to it.
    SoundAnalysis sound =
        m_sound.analyze(request.path, std::move(extras), passCancel, SoundErrors::Held);

    TrackAnalysisResult result;
    result.waveform = std::move(sound.waveform);
    result.spectrum = std::move(sound.spectrum);
    result.format = sound.format;
    result.times.waveform = passStart + sound.waveformSlot.settledAfter;
    result.times.spectrum = passStart + sound.spectrumSlot.settledAfter;
    result.times.decodePass = passStart + sound.elapsed;
    if (tempoKey) {
        const SlotReport& slot = sound.extras.at(0);
        result.tempoKey = tempoKeyOutcome(slot, sound.error, *tempoKey);
        result.times.tempoKey = passStart + slot.settledAfter;
        if (*result.tempoKey) {
            Logger::analysis().debug(
                tempoKeyLogLine(**result.tempoKey, tempoKey->keyOffsetSeconds()));
        }
    }

    auto [outcome, loudnessTime] = loudness.result();
    if (outcome) {
        for (const QString& line : sound.heldErrors) {
            Logger::analysis().error(line);
        }
    }
    result.loudness = std::move(outcome);
    result.times.loudness = loudnessTime;
    result.times.total = since(start);
    return result;
}

}  // namespace quelto::analysis
