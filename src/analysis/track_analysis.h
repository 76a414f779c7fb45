#pragma once

#include <QString>
#include <chrono>
#include <optional>

#include "analysis/loudness_service.h"
#include "analysis/sound_analysis_service.h"
#include "analysis/tempo_key_service.h"
#include "platform/cancel_token.h"
#include "platform/result.h"

namespace quelto::analysis {

// One file to analyse completely.
struct TrackAnalysisRequest {
    QString path;                        // a readable local file (the app's staging copy)
    std::optional<double> durationHint;  // the stored duration; sets ffmpeg's budget
    bool detectTempoKey = true;          // the app asks only for a track without a BPM
};

// Wall time of each stage, all counted from the start of the run. The stages overlap: the
// ffmpeg loudness run goes on beside the decode pass, and the analyzers of the pass settle one
// by one as each has what it needs.
struct TrackAnalysisTimes {
    std::chrono::microseconds loudness{0};  // until ffmpeg had ended and its output was read
    std::chrono::microseconds waveform{0};  // until the waveform's part of the pass settled
    std::chrono::microseconds spectrum{0};
    std::optional<std::chrono::microseconds> tempoKey;  // none when it was not asked for
    std::chrono::microseconds decodePass{0};            // until the pass had closed the file
    std::chrono::microseconds total{0};                 // until every stage had ended
};

// Every stage's result or error. A failed loudness run stops the decode pass early (the run
// as a whole has failed, so its other figures would be thrown away): the pass's stages then
// report a cancellation.
struct TrackAnalysisResult {
    Result<AnalysisOutcome, LoudnessError> loudness;
    WaveformOutcome waveform;
    SpectrumOutcome spectrum;
    std::optional<TempoKeyOutcome> tempoKey;  // none when it was not asked for
    std::optional<StreamFormat> format;       // none when the decoder could not open the file
    TrackAnalysisTimes times;
};

// The complete analysis of one track: the ffmpeg loudness run and the one in-process decode
// pass that feeds the waveform, the spectrum and, when asked, the tempo and key detector, both
// at the same time. The app's per-track run and the analysis bench call this same code.
//
// Holds the services by reference; they must outlive it. run() may be called from several
// threads at once.
class TrackAnalysis {
public:
    TrackAnalysis(const LoudnessService& loudness, const SoundAnalysisService& sound);

    // Blocks the calling thread until every stage has ended (each within its own time limit).
    // Cancelling stops both the ffmpeg run and the pass.
    TrackAnalysisResult run(const TrackAnalysisRequest& request,
                            const CancelToken& cancel = {}) const;

private:
    const LoudnessService& m_loudness;
    const SoundAnalysisService& m_sound;
};

}  // namespace quelto::analysis
