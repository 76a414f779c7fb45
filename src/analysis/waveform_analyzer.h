#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/analyzer.h"

namespace quelto::analysis {

// Peak bytes of equal slices of a stream: byte i is floor(level * 255 / 32767) of slice i,
// level being the highest per-frame mean absolute 16-bit sample in the slice. A slice holds
// floor(frames / count) frames (at least 1), counted from the first decoded frame, where frames
// is the length the file states: the length the library stores and the player's time axis
// spans. A stream that ends before it leaves its last slices at 0, so the drawn audio ends
// where the axis puts the end of what plays; frames past it fall beyond the last slice.
//
// A length that is only FFmpeg's guess from the bit rate, or none, is not the length the
// library stores: the library times such a file by its packets. Such a stream is sliced as it
// arrives by the guess, and read to its end to learn its real length. When the two slicings
// differ by more than the last slice, the analyzer asks for a second read and slices that by
// the decoded length, stopping once count bytes exist. Memory stays at count bytes either way,
// and a file that states its length is decoded only until the slices are full.
class WaveformAnalyzer final : public Analyzer {
public:
    explicit WaveformAnalyzer(int count);  // count >= 1

    bool begin(const StreamFormat& format) override;
    bool process(const float* interleaved, std::size_t frames) override;
    bool readAgain(std::uint64_t streamFrames) override;
    void finish() override;
    void cancel() override;

    // After finish(): exactly count bytes. None after cancel(), when begin() declined (no
    // sample rate), and when the stream stated no length and a read error kept it from being
    // learnt.
    const std::optional<std::vector<std::uint8_t>>& peaks() const { return m_result; }
    // Frames a slice holds; 0 while the length is not known.
    std::uint64_t framesPerPeak() const { return m_framesPerPeak; }

    // The byte of one slice's level (0..32767).
    static std::uint8_t peakByte(std::int32_t level);
    // The mean absolute value of one frame of 16-bit samples; -32768 counts as 32767.
    static std::int32_t frameLevel(const std::int16_t* samples, int channels);

private:
    void startSlices(std::uint64_t framesPerPeak);

    std::size_t m_count;
    int m_channels = 1;
    std::uint64_t m_framesPerPeak = 0;
    bool m_secondRead = false;
    bool m_lengthStands = false;  // the file states its length: slices by it, one read
    std::int32_t m_level = 0;
    std::uint64_t m_inWindow = 0;
    std::vector<std::uint8_t> m_peaks;
    std::vector<std::int16_t> m_frame;
    std::optional<std::vector<std::uint8_t>> m_result;
};

}  // namespace quelto::analysis
