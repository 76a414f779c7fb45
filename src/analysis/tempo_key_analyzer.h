#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/tempo_key_detector.h"
#include "platform/result.h"

namespace quelto::analysis {

// Keeps the window [offset, offset + length) of the first channel of a stream whose length is
// not known in advance. When the stream ends before the window does, it holds the last
// `length` frames instead (the whole stream when shorter): a window that would run past the
// end is moved back to end at the end.
class StreamWindow {
public:
    StreamWindow() = default;
    StreamWindow(std::uint64_t offset, std::uint64_t length);

    bool complete() const { return m_seen >= m_offset + m_length; }
    // The first frame the window holds once a stream of streamFrames frames has passed.
    std::uint64_t startIn(std::uint64_t streamFrames) const;
    // Takes the first channel of interleaved frames until the window is complete.
    void push(const float* interleaved, std::size_t frames, int channels);
    // The kept frames in stream order; the window is empty afterwards.
    std::vector<float> take();

private:
    std::uint64_t m_offset = 0;
    std::uint64_t m_length = 0;
    std::uint64_t m_seen = 0;
    std::vector<float> m_ring;  // grows up to m_length; then m_seen % m_length is the oldest
};

// The tempo and key detector as a consumer of the shared decode pass. It keeps a 90-second
// tempo window from 15 s in and a 60-second key window placed by the track's length, both from
// the first channel at the file's own rate, and estimates in finish().
//
// The key window is placed by the length the file states, the one the waveform is sliced by
// and the player's time axis spans; a stream cut short keeps each window moved back to end at
// its end. A length that is only FFmpeg's guess from the bit rate (or none: from 30 s in) is
// checked against the stream, which is then read to its end to learn the decoded length. When
// that puts the window a second or more from where it was kept, the analyzer asks for a second
// read and keeps the key window again, stopping once it is full.
class TempoKeyAnalyzer final : public Analyzer {
public:
    explicit TempoKeyAnalyzer(std::optional<double> bpmHint = std::nullopt);

    bool begin(const StreamFormat& format) override;
    bool process(const float* interleaved, std::size_t frames) override;
    bool readAgain(std::uint64_t streamFrames) override;
    void finish() override;
    void cancel() override;

    // Valid after finish(), or after begin() returned false (NoAudio). Before that it holds
    // DecodeFailed.
    const Result<TempoKeyResult, TempoKeyError>& result() const { return m_result; }
    // Both windows got every frame they asked for; false when the stream ended (or broke off)
    // before the end of either.
    bool windowsComplete() const { return m_tempoWindow.complete() && m_keyWindow.complete(); }
    // Where the key window was asked to start, for the log line: by the decoded length once
    // the stream was read to its end.
    double keyOffsetSeconds() const { return m_keyOffsetSeconds; }

private:
    std::uint64_t framesOf(double seconds) const;

    std::optional<double> m_hint;
    double m_rate = 0;
    int m_channels = 0;
    std::uint64_t m_framesSeen = 0;  // by the first read
    bool m_secondRead = false;
    bool m_lengthStands = false;  // the file states its length: the key window stays there
    double m_keyOffsetSeconds = 0;
    StreamWindow m_tempoWindow;
    StreamWindow m_keyWindow;
    Result<TempoKeyResult, TempoKeyError> m_result;
};

// Runs the analyzer over interleaved samples in memory, in blocks as the decode pass would.
// format.durationSeconds is what the container would state.
Result<TempoKeyResult, TempoKeyError> detectTempoKey(std::span<const float> interleaved,
                                                     const StreamFormat& format,
                                                     std::optional<double> bpmHint = std::nullopt);

}  // namespace quelto::analysis
