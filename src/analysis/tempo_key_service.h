#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <variant>

#include "analysis/decode_pass.h"
#include "analysis/sound_job.h"
#include "analysis/tempo_key_analyzer.h"
#include "platform/result.h"

namespace quelto::analysis {

// Why the detector has no answer for a file: its own cases, or a failure of the decode pass
// (the file cannot be read, has no audio stream, the decoder failed, or the caller cancelled).
// Failures are for the log only: the analysis run skips the tempo step and goes on.
using TempoKeyFailure = std::variant<TempoKeyError, SoundReadError>;
using TempoKeyOutcome = Result<TempoKeyResult, TempoKeyFailure>;

inline constexpr auto kTempoKeyErrorDomain = "tempo_key";

QString describe(const TempoKeyFailure& failure);
// Domain "tempo_key"; a cancellation is marked as one.
Error toError(const TempoKeyFailure& failure);

// Reads the detector's slot of a finished decode pass: its result, or why there is none. The
// pass's decode error (`passError`) counts only when it cut the windows short.
TempoKeyOutcome tempoKeyOutcome(const SlotReport& slot, const std::optional<DecodeError>& passError,
                                const TempoKeyAnalyzer& analyzer);

// "TempoKey rawBPM=... folded=... conf=... key=... keyConf=... keyOff=...s", absent values as "–".
QString tempoKeyLogLine(const TempoKeyResult& result, double keyOffsetSeconds);

// Estimates the tempo and the key of one audio file. An actor: the composition root moves it to
// its own thread, where requestAnalysis() runs one file after another. analyze() is the plain
// work method, callable from any thread. No time limit: it decodes the whole track, whose
// decoded length places the key window, and decodes it a second time, up to the end of the key
// window, only when the length the file states put the window elsewhere.
class TempoKeyService : public QObject {
    Q_OBJECT
public:
    explicit TempoKeyService(QObject* parent = nullptr);
    explicit TempoKeyService(DecodePass pass, QObject* parent = nullptr);

    // The caller has made the file readable. Logs the estimate at debug level.
    TempoKeyOutcome analyze(const QString& path, std::optional<double> bpmHint = std::nullopt,
                            const CancelToken& cancel = CancelToken()) const;

    // Queues analyze() on the service's thread; the answer comes with analysisFinished.
    quint64 requestAnalysis(const QString& path, std::optional<double> bpmHint = std::nullopt,
                            const CancelToken& cancel = CancelToken());

Q_SIGNALS:
    void analysisFinished(quint64 requestId, const QString& path,
                          const quelto::analysis::TempoKeyOutcome& outcome);

private:
    DecodePass m_pass;
    std::atomic<quint64> m_nextRequest{1};
};

}  // namespace quelto::analysis

Q_DECLARE_METATYPE(quelto::analysis::TempoKeyOutcome)
