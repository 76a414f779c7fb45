#pragma once

#include <atomic>
#include <chrono>

#include <QObject>
#include <QString>

#include "analysis/decode_pass.h"
#include "analysis/sound_job.h"
#include "analysis/spectrum_analyzer.h"
#include "platform/result.h"

namespace quelto::analysis {

using FrequencyError = SoundReadError;
using SpectrumOutcome = Result<BandResult, FrequencyError>;

// The spectrum's part in a decode pass: its slot, and the reading of its outcome. Used by
// FrequencyService and by the combined pass of SoundAnalysisService.
class SpectrumJob : public SoundJob<SpectrumAnalyzer> {
public:
    explicit SpectrumJob(TimeLimit limit);
    // Error lines go to `held` when given (logSoundError).
    SpectrumOutcome outcome(const PassReport& report, std::size_t slotIndex,
                            QStringList* held = nullptr) const;
};

// Measures where the energy of an audio file lies (low/mid/high balance and ten band shares).
// An actor: the composition root moves it to its own thread, where requestAnalysis() runs the
// work one call after another. analyze() is the plain work method, callable from any thread.
class FrequencyService : public QObject {
    Q_OBJECT
public:
    static constexpr TimeLimit kTimeLimit{std::chrono::seconds(90), std::chrono::seconds(2)};

    explicit FrequencyService(QObject* parent = nullptr);
    FrequencyService(DecodePass pass, TimeLimit limit, QObject* parent = nullptr);

    // Decodes the file once and returns its shares. The caller has made the file readable.
    SpectrumOutcome analyze(const QString& path, const CancelToken& cancel = CancelToken()) const;

    // Queues analyze() on the service's thread; the answer comes with analysisFinished.
    quint64 requestAnalysis(const QString& path, const CancelToken& cancel = CancelToken());

Q_SIGNALS:
    void analysisFinished(quint64 requestId, const QString& path,
                          const quelto::analysis::SpectrumOutcome& outcome);

private:
    DecodePass m_pass;
    TimeLimit m_limit;
    std::atomic<quint64> m_nextRequest{1};
};

}  // namespace quelto::analysis
