#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// Sample helpers for analyzers that work on the decode pass's float blocks.
namespace quelto::analysis::pcm {

// The signed 16-bit sample a float sample stands for (full scale 1.0 = 32768, rounded to
// nearest, clipped). 16-bit sources come back exactly as they were stored.
inline std::int16_t toInt16(float sample)
{
    const float scaled = sample * 32768.0f;
    if (std::isnan(scaled)) {
        return 0;
    }
    return static_cast<std::int16_t>(std::lrint(std::clamp(scaled, -32768.0f, 32767.0f)));
}

// Collects one channel of the frames [start, start + count) of a stream fed block by block:
// the "window" an analyzer wants out of a longer file. Memory is count floats at most.
class ChannelWindow {
public:
    ChannelWindow(std::uint64_t start, std::uint64_t count, int channel)
        : m_start(start), m_count(count), m_channel(channel)
    {
    }

    // Takes the next block of interleaved frames; returns true once the window is full.
    bool add(const float* interleaved, std::size_t frames, int channels)
    {
        const std::uint64_t blockStart = m_position;
        m_position += frames;
        const std::uint64_t end = m_start + m_count;
        const std::uint64_t from = std::max(blockStart, m_start);
        const std::uint64_t to = std::min(m_position, end);
        for (std::uint64_t f = from; f < to; ++f) {
            m_samples.push_back(
                interleaved[(f - blockStart) * static_cast<std::uint64_t>(channels) +
                            static_cast<std::uint64_t>(m_channel)]);
        }
        return complete();
    }

    bool complete() const { return m_samples.size() >= m_count; }
    const std::vector<float>& samples() const { return m_samples; }
    std::vector<float> takeSamples() { return std::move(m_samples); }

private:
    std::uint64_t m_start;
    std::uint64_t m_count;
    int m_channel;
    std::uint64_t m_position = 0;
    std::vector<float> m_samples;
};

}  // namespace quelto::analysis::pcm
