#pragma once

#include <chrono>
#include <optional>

#include <QString>

#include "platform/cancel_token.h"

namespace quelto::import {

// Whether a file holds audio, and how long it is.
struct ProbeOutcome {
    enum class Kind {
        Audio,     // at least one audio stream with channels and a sample rate
        NotAudio,  // cannot be opened as media, or no such stream
        TimedOut,  // the probe did not finish within its deadline
        Failed,    // the FFmpeg libraries could not be loaded; `failure` says why
    };

    Kind kind = Kind::NotAudio;
    // Audio only: seconds, absent when unknown, zero, negative or not finite.
    std::optional<double> durationSeconds;
    QString failure;  // Failed only

    static ProbeOutcome audio(std::optional<double> seconds) { return {Kind::Audio, seconds, {}}; }
    static ProbeOutcome notAudio() { return {Kind::NotAudio, std::nullopt, {}}; }
    static ProbeOutcome timedOut() { return {Kind::TimedOut, std::nullopt, {}}; }
    static ProbeOutcome failed(const QString& why) { return {Kind::Failed, std::nullopt, why}; }

    bool operator==(const ProbeOutcome&) const = default;
};

inline constexpr std::chrono::milliseconds kProbeDeadline{15000};

// Opens the file with libavformat (local files only: no other protocol is allowed, so a
// playlist cannot make it reach the network) and looks for an audio stream and the duration
// (counted from the packets where libavformat only guesses it from the bit rate).
// The probe runs on a thread of its own under `deadline`: a volume that does not answer yields
// TimedOut at the deadline, the stuck read being abandoned. A cancelled caller gets NotAudio;
// Failed comes only from missing FFmpeg libraries.
ProbeOutcome probeAudioFile(const QString& path,
                            std::chrono::milliseconds deadline = kProbeDeadline,
                            const CancelToken& cancel = {});

}  // namespace quelto::import
