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
    m_secondRead = false;
    m_lengthStands = false;
    startSlices(0);
    if (format.sampleRate <= 0) {
        return false;
    }
    m_channels = std::max(format.channels, 1);
    m_frame.assign(static_cast<std::size_t>(m_channels), 0);
    m_peaks.reserve(m_count + 1);
    const std::optional<double> stated = format.durationSeconds;
    if (stated && std::isfinite(*stated) && *stated > 0) {
        // Capped far beyond any real file so that the conversion below stays defined.
        const double statedFrames = std::min(std::trunc(*stated * format.sampleRate), 0x1p62);
        startSlices(std::max<std::uint64_t>(1, static_cast<std::uint64_t>(statedFrames) / m_count));
        m_lengthStands = !format.durationIsEstimate;
    }
    return true;
}

void WaveformAnalyzer::startSlices(std::uint64_t framesPerPeak)
{
    m_framesPerPeak = framesPerPeak;
    m_peaks.clear();
    m_level = 0;
    m_inWindow = 0;
}

bool WaveformAnalyzer::process(const float* interleaved, std::size_t frames)
{
    // Without a length that stands, the first read goes on to the end to learn the stream's.
    if (!m_lengthStands && !m_secondRead && (m_framesPerPeak == 0 || m_peaks.size() >= m_count)) {
        return true;
    }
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
    return m_lengthStands || m_secondRead ? m_peaks.size() < m_count : true;
}

bool WaveformAnalyzer::readAgain(std::uint64_t streamFrames)
{
    if (m_lengthStands) {
        return false;  // a stream that ends early leaves its last slices at 0
    }
    const std::uint64_t decoded = std::max<std::uint64_t>(1, streamFrames / m_count);
    if (streamFrames == 0 || decoded == m_framesPerPeak) {
        m_framesPerPeak = std::max<std::uint64_t>(m_framesPerPeak, 1);
        return false;
    }
    // The guessed length's slices stand when they end within one slice of the decoded end:
    // no slice is left empty and less than one is cut off (a guess that was right).
    const std::uint64_t sliced = m_framesPerPeak * m_count;
    const std::uint64_t apart =
        sliced > streamFrames ? sliced - streamFrames : streamFrames - sliced;
    if (m_framesPerPeak > 0 && apart < m_framesPerPeak) {
        return false;
    }
    m_secondRead = true;
    startSlices(decoded);
    return true;
}

void WaveformAnalyzer::finish()
{
    if (m_framesPerPeak == 0) {
        m_peaks = {};  // no stated length, and the read broke off before the end
        return;
    }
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
