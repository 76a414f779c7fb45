#pragma once

#include <atomic>
#include <chrono>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "analysis/decode_pass.h"
#include "analysis/sound_job.h"
#include "analysis/waveform_analyzer.h"
#include "platform/result.h"

namespace quelto::analysis {

using WaveformError = SoundReadError;
using WaveformOutcome = Result<QByteArray, WaveformError>;

// The waveform's part in a decode pass: its slot, and the reading of its outcome.
class WaveformJob : public SoundJob<WaveformAnalyzer> {
public:
    WaveformJob(int count, TimeLimit limit);
    // Error lines go to `held` when given (logSoundError).
    WaveformOutcome outcome(const PassReport& report, std::size_t slotIndex,
                            QStringList* held = nullptr) const;
};

// Turns an audio file into peak bytes, one per equal slice (the stored form of
// tracks.waveform_peaks when count is kPeakCount). An actor like FrequencyService.
class WaveformService : public QObject {
    Q_OBJECT
public:
    static constexpr int kPeakCount = 1000;
    static constexpr TimeLimit kTimeLimit{std::chrono::seconds(60), std::chrono::seconds(2)};

    explicit WaveformService(QObject* parent = nullptr);
    WaveformService(DecodePass pass, TimeLimit limit, QObject* parent = nullptr);

    // Exactly count bytes (count >= 1). The caller has made the file readable.
    WaveformOutcome peaks(const QString& path, int count = kPeakCount,
                          const CancelToken& cancel = CancelToken()) const;

    // Queues peaks() on the service's thread; the answer comes with peaksFinished.
    quint64 requestPeaks(const QString& path, int count = kPeakCount,
                         const CancelToken& cancel = CancelToken());

Q_SIGNALS:
    void peaksFinished(quint64 requestId, const QString& path,
                       const quelto::analysis::WaveformOutcome& outcome);

private:
    DecodePass m_pass;
    TimeLimit m_limit;
    std::atomic<quint64> m_nextRequest{1};
};

}  // namespace quelto::analysis
