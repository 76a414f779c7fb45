#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/analyzer.h"

namespace quelto::analysis {

// Peak bytes of equal slices of a stream: byte i is floor(level * 255 / 32767) of slice i,
// level being the highest per-frame mean absolute 16-bit sample in the slice. A slice holds
// floor(declared frames / count) frames (at least 1), counted from the first decoded frame;
// slices past the end of the decoded audio are 0. Stops wanting data once count bytes exist.
class WaveformAnalyzer final : public Analyzer {
public:
    explicit WaveformAnalyzer(int count);  // count >= 1

    bool begin(const StreamFormat& format) override;
    bool process(const float* interleaved, std::size_t frames) override;
    void finish() override;
    void cancel() override;

    // After finish(): exactly count bytes. None after cancel(), and when begin() declined
    // because the stream's length (duration times rate) is unknown.
    const std::optional<std::vector<std::uint8_t>>& peaks() const { return m_result; }
    std::uint64_t framesPerPeak() const { return m_framesPerPeak; }

    // The byte of one slice's level (0..32767).
    static std::uint8_t peakByte(std::int32_t level);
    // The mean absolute value of one frame of 16-bit samples; -32768 counts as 32767.
    static std::int32_t frameLevel(const std::int16_t* samples, int channels);

private:
    std::size_t m_count;
    int m_channels = 1;
    std::uint64_t m_framesPerPeak = 1;
    std::int32_t m_level = 0;
    std::uint64_t m_inWindow = 0;
    std::vector<std::uint8_t> m_peaks;
    std::vector<std::int16_t> m_frame;
    std::optional<std::vector<std::uint8_t>> m_result;
};

}  // namespace quelto::analysis
