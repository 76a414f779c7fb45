#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

#include "analysis/decode_pass.h"
#include "analysis/frequency_service.h"
#include "analysis/waveform_service.h"

namespace quelto::analysis {

// What one combined pass over a track measured.
struct SoundAnalysis {
    SpectrumOutcome spectrum;
    WaveformOutcome waveform;
    std::vector<SlotReport> extras;      // one per extra analyzer, in the order given
    std::optional<StreamFormat> format;  // none when the file did not open
    std::optional<DecodeError> error;    // why decoding stopped early, when it did
    SlotReport spectrumSlot;             // how the spectrum's part ended, and when
    SlotReport waveformSlot;
    std::chrono::microseconds elapsed{0};  // the whole pass
    QStringList heldErrors;  // the error lines of SoundErrors::Held, in order; else empty
};

// Whether the error lines of the waveform's and the spectrum's reads are logged by the pass, or
// handed back in SoundAnalysis::heldErrors for the caller to log when they matter.
enum class SoundErrors { Logged, Held };

// The spectrum, the waveform peaks and any further analyzers (tempo and key) from one decode
// of the file. Each keeps the time limit it has on its own, and each result equals what its
// own service returns for the file. An actor like FrequencyService.
class SoundAnalysisService : public QObject {
    Q_OBJECT
public:
    explicit SoundAnalysisService(QObject* parent = nullptr);
    SoundAnalysisService(DecodePass pass, TimeLimit spectrumLimit, TimeLimit waveformLimit,
                         QObject* parent = nullptr);

    // extras: analyzers with their own limits (none = no limit); read their results after
    // their slot reports Finished.
    SoundAnalysis analyze(const QString& path, std::vector<PassSlot> extras = {},
                          const CancelToken& cancel = CancelToken(),
                          SoundErrors errors = SoundErrors::Logged) const;

    // Queues analyze() on the service's thread; the answer comes with analysisFinished.
    quint64 requestAnalysis(const QString& path, std::vector<PassSlot> extras = {},
                            const CancelToken& cancel = CancelToken());

Q_SIGNALS:
    void analysisFinished(quint64 requestId, const QString& path,
                          const quelto::analysis::SoundAnalysis& analysis);

private:
    DecodePass m_pass;
    TimeLimit m_spectrumLimit;
    TimeLimit m_waveformLimit;
    std::atomic<quint64> m_nextRequest{1};
};

}  // namespace quelto::analysis
