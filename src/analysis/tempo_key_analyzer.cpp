#include "analysis/tempo_key_analyzer.h"

#include <algorithm>
#include <cmath>

namespace quelto::analysis {

using namespace tempo_key;

StreamWindow::StreamWindow(std::uint64_t offset, std::uint64_t length)
    : m_offset(offset), m_length(length)
{
}

void StreamWindow::push(const float* interleaved, std::size_t frames, int channels)
{
    const std::uint64_t end = m_offset + m_length;
    if (m_seen >= end) {
        return;
    }
    const std::size_t wanted = std::size_t(std::min<std::uint64_t>(frames, end - m_seen));
    const std::size_t stride = std::size_t(channels);
    std::size_t i = 0;
    if (m_ring.capacity() < m_length) {
        m_ring.reserve(std::size_t(m_length));  // pages are only touched as frames arrive
    }
    // Grow the ring until it holds a whole window, then overwrite the oldest frames in place.
    while (i < wanted && m_ring.size() < m_length) {
        m_ring.push_back(interleaved[i * stride]);
        ++i;
    }
    std::size_t slot = m_length > 0 ? std::size_t((m_seen + i) % m_length) : 0;
    for (; i < wanted; ++i) {
        m_ring[slot] = interleaved[i * stride];
        if (++slot == m_length) {
            slot = 0;
        }
    }
    m_seen += wanted;
}

std::uint64_t StreamWindow::startIn(std::uint64_t streamFrames) const
{
    if (streamFrames >= m_offset + m_length) {
        return m_offset;
    }
    return streamFrames > m_length ? streamFrames - m_length : 0;
}

std::vector<float> StreamWindow::take()
{
    std::vector<float> ordered = std::move(m_ring);
    m_ring = {};
    if (ordered.size() == m_length && m_length > 0) {
        // Full ring: the oldest sample sits where the next one would have been written.
        std::rotate(ordered.begin(), ordered.begin() + std::ptrdiff_t(m_seen % m_length),
                    ordered.end());
    }
    return ordered;
}

TempoKeyAnalyzer::TempoKeyAnalyzer(std::optional<double> bpmHint)
    : m_hint(bpmHint), m_result(fail(TempoKeyError::DecodeFailed))
{
}

std::uint64_t TempoKeyAnalyzer::framesOf(double seconds) const
{
    return static_cast<std::uint64_t>(std::floor(seconds * m_rate));
}

bool TempoKeyAnalyzer::begin(const StreamFormat& format)
{
    m_rate = format.sampleRate;
    m_channels = format.channels;
    m_framesSeen = 0;
    m_secondRead = false;
    m_lengthStands = false;
    if (!(m_rate > 0) || m_channels <= 0) {
        m_result = fail(TempoKeyError::NoAudio);
        return false;
    }
    const double stated = format.durationSeconds.value_or(0.0);
    m_lengthStands = std::isfinite(stated) && stated > 0 && !format.durationIsEstimate;
    m_keyOffsetSeconds = keyWindowOffset(std::isfinite(stated) ? stated : 0.0);
    m_tempoWindow = StreamWindow(framesOf(kTempoWindowOffset), framesOf(kTempoWindowSeconds));
    m_keyWindow = StreamWindow(framesOf(m_keyOffsetSeconds), framesOf(kKeyWindowSeconds));
    m_result = fail(TempoKeyError::DecodeFailed);
    return true;
}

bool TempoKeyAnalyzer::process(const float* interleaved, std::size_t frames)
{
    if (m_secondRead) {
        m_keyWindow.push(interleaved, frames, m_channels);
        return !m_keyWindow.complete();
    }
    m_framesSeen += frames;
    m_tempoWindow.push(interleaved, frames, m_channels);
    m_keyWindow.push(interleaved, frames, m_channels);
    // Placed by a length that stands, the windows are done once full; otherwise the read goes
    // on to the end of the stream, whose length places the key window.
    return !m_lengthStands || !windowsComplete();
}

bool TempoKeyAnalyzer::readAgain(std::uint64_t streamFrames)
{
    if (m_lengthStands) {
        return false;  // a stream that ends early keeps the windows moved back to its end
    }
    m_keyOffsetSeconds = keyWindowOffset(double(streamFrames) / m_rate);
    StreamWindow placed(framesOf(m_keyOffsetSeconds), framesOf(kKeyWindowSeconds));
    const std::uint64_t kept = m_keyWindow.startIn(streamFrames);
    const std::uint64_t wanted = placed.startIn(streamFrames);
    // A window moved by less than a second hears the same music (a codec's delay and padding
    // make a stated length a little longer than the decoded one).
    if ((kept > wanted ? kept - wanted : wanted - kept) < framesOf(1.0)) {
        return false;
    }
    m_keyWindow = std::move(placed);
    m_secondRead = true;
    return true;
}

void TempoKeyAnalyzer::finish()
{
    const std::vector<float> tempoSamples = m_tempoWindow.take();
    const std::vector<float> keySamples = m_keyWindow.take();
    // A window of 4 seconds or less says nothing about tempo or key.
    const auto tooShort = [this](const std::vector<float>& window) {
        return double(window.size()) <= std::floor(4.0 * m_rate);
    };
    if (m_framesSeen == 0 || tooShort(tempoSamples) || tooShort(keySamples)) {
        m_result = fail(TempoKeyError::InsufficientAudio);
        return;
    }
    const TempoEstimate tempo = estimateTempo(tempoSamples, m_rate, m_hint);
    const KeyEstimate key = estimateKey(keySamples, m_rate);
    TempoKeyResult result;
    result.bpm = tempo.bpm;
    result.rawBpm = tempo.rawBpm;
    result.bpmConfidence = tempo.confidence;
    result.musicalKey = key.key;
    result.keyConfidence = key.confidence;
    m_result = result;
}

void TempoKeyAnalyzer::cancel()
{
    m_tempoWindow = StreamWindow();
    m_keyWindow = StreamWindow();
}

Result<TempoKeyResult, TempoKeyError> detectTempoKey(std::span<const float> interleaved,
                                                     const StreamFormat& format,
                                                     std::optional<double> bpmHint)
{
    TempoKeyAnalyzer analyzer(bpmHint);
    feedStream(analyzer, interleaved, format);
    return analyzer.result();
}

}  // namespace quelto::analysis
