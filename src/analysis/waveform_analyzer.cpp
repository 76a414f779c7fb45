#include "analysis/waveform_analyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysis/pcm.h"

namespace quelto::analysis {

namespace {

constexpr double kFullScale = 32767.0;

}  // namespace

WaveformAnalyzer::WaveformAnalyzer(int count)
    : m_count(static_cast<std::size_t>(std::max(count, 1)))
{
}

std::uint8_t WaveformAnalyzer::peakByte(std::int32_t level)
{
    const double scaled = (static_cast<double>(level) / kFullScale) * 255.0;
    return static_cast<std::uint8_t>(std::min(255.0, std::max(0.0, std::floor(scaled))));
}

std::int32_t WaveformAnalyzer::frameLevel(const std::int16_t* samples, int channels)
{
    std::int32_t sum = 0;
    for (int c = 0; c < channels; ++c) {
        sum += std::min<std::int32_t>(std::abs(static_cast<std::int32_t>(samples[c])), 32767);
    }
    return sum / channels;
}

bool WaveformAnalyzer::begin(const StreamFormat& format)
{
    m_result.reset();
    m_peaks.clear();
    m_level = 0;
    m_inWindow = 0;
    if (format.sampleRate <= 0 || !format.durationSeconds ||
        !std::isfinite(*format.durationSeconds) || *format.durationSeconds < 0) {
        return false;
    }
    m_channels = std::max(format.channels, 1);
    // Capped far beyond any real file so that the conversion below stays defined.
    const double totalFrames =
        std::min(std::trunc(*format.durationSeconds * format.sampleRate), 0x1p62);
    m_framesPerPeak = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(totalFrames) / m_count);
    m_peaks.reserve(m_count + 1);
    m_frame.assign(static_cast<std::size_t>(m_channels), 0);
    return true;
}

bool WaveformAnalyzer::process(const float* interleaved, std::size_t frames)
{
    const auto channels = static_cast<std::size_t>(m_channels);
    // Every frame of the block counts, even past the count-th byte; bytes past it are dropped.
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < channels; ++c) {
            m_frame[c] = pcm::toInt16(interleaved[f * channels + c]);
        }
        m_level = std::max(m_level, frameLevel(m_frame.data(), m_channels));
        if (++m_inWindow == m_framesPerPeak) {
            if (m_peaks.size() < m_count) {
                m_peaks.push_back(peakByte(m_level));
            }
            m_level = 0;
            m_inWindow = 0;
        }
    }
    return m_peaks.size() < m_count;
}

void WaveformAnalyzer::finish()
{
    if (m_peaks.size() < m_count && m_inWindow > 0) {
        m_peaks.push_back(peakByte(m_level));
    }
    m_peaks.resize(m_count, 0);
    m_result = std::move(m_peaks);
    m_peaks = {};
}

void WaveformAnalyzer::cancel()
{
    m_result.reset();
    m_peaks = {};
}

}  // namespace quelto::analysis
