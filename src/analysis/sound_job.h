#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include "analysis/decode_pass.h"
#include "platform/result.h"

namespace quelto::analysis {

// Where a sound service's error lines go: to the analysis log at once when `held` is none, else
// onto `held` for a caller that logs them only if they still say something (a track whose
// loudness run failed has one line that says why; the reads that failure stopped add nothing).
void logSoundError(QStringList* held, const QString& line);

// Why the spectrum or waveform service could not measure a file. The services' error types
// (FrequencyError, WaveformError) are this one; callers log the case and move on.
struct SoundReadError {
    enum class Code {        // stable numbers: logged and used in tests
        Timeout = 1,         // the read did not finish within its budget; seconds = the budget
        NoAudioTrack = 2,    // the file has no audio stream
        ReaderFailed = 3,    // the decoder did not start, or nothing could be decoded
        NoData = 4,          // spectrum: no complete frame, or no weighted power
        Unreadable = 5,      // the file cannot be opened as media (missing, unreadable, corrupt)
        Cancelled = 6,       // the caller cancelled
        InvalidRequest = 7,  // a caller error (a peak count below 1)
    };

    Code code = Code::ReaderFailed;
    int seconds = 0;
    QString detail;

    bool operator==(const SoundReadError&) const = default;

    // The error for the log boundary; domain names the service ("spectrum", "waveform").
    Error toError(const QString& domain) const;
    QString describe() const;

    // The failure of one slot of a pass, or none when the analyzer finished or declined (its
    // own result then tells). Logs what the service logs, prefixed with serviceName, or holds
    // it (logSoundError).
    static std::optional<SoundReadError> fromPass(const PassReport& report, std::size_t slot,
                                                  const TimeLimit& limit,
                                                  const QString& serviceName,
                                                  QStringList* held = nullptr);
    // What a failed pass's decode error means to a service (no error: the decoder failed).
    // Logs nothing.
    static SoundReadError fromDecodeError(const std::optional<DecodeError>& error);
};

// One analyzer's part in a decode pass as a service runs it: the analyzer, its time limit,
// its slot, and the failure its slot ended in. Services read the analyzer's own result when
// failure() is none.
template <class A>
class SoundJob {
public:
    SoundJob(std::shared_ptr<A> analyzer, TimeLimit limit, QString serviceName)
        : m_analyzer(std::move(analyzer)), m_limit(limit), m_serviceName(std::move(serviceName))
    {
    }

    PassSlot slot() const { return PassSlot{m_analyzer, m_limit}; }

protected:
    std::optional<SoundReadError> failure(const PassReport& report, std::size_t slotIndex,
                                          QStringList* held) const
    {
        return SoundReadError::fromPass(report, slotIndex, m_limit, m_serviceName, held);
    }
    const A& analyzer() const { return *m_analyzer; }

private:
    std::shared_ptr<A> m_analyzer;
    TimeLimit m_limit;
    QString m_serviceName;
};

}  // namespace quelto::analysis
