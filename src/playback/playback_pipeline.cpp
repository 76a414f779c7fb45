#include "playback/playback_pipeline.h"

#include <algorithm>
#include <utility>

#include "playback/eq_tap_state.h"

namespace quelto::playback {

PlaybackPipeline::PlaybackPipeline(std::unique_ptr<PlaybackDecoder> decoder,
                                   std::shared_ptr<EqTapState> tap, Callbacks callbacks,
                                   double ringSeconds)
    : m_decoder(std::move(decoder)),
      m_format(m_decoder->format()),
      m_tap(std::move(tap)),
      m_callbacks(std::move(callbacks))
{
    const auto channels = static_cast<std::size_t>(m_format.channels);
    const auto frames = std::max(static_cast<std::size_t>(ringSeconds * m_format.sampleRate),
                                 2 * kBlockFrames);
    m_ring.assign(frames * channels, 0.0f);
}

PlaybackPipeline::~PlaybackPipeline()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void PlaybackPipeline::start()
{
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { decodeLoop(); });
    }
}

void PlaybackPipeline::requestSeek(double seconds, quint64 token)
{
    std::optional<quint64> replaced;
    {
        std::lock_guard lock(m_mutex);
        if (m_seekRequest && m_seekRequest->second != 0) {
            replaced = m_seekRequest->second;
        }
        m_seekRequest = std::make_pair(seconds, token);
    }
    m_wake.notify_all();
    if (replaced && m_callbacks.seekDone) {
        m_callbacks.seekDone(*replaced, false);
    }
}

void PlaybackPipeline::decodeLoop()
{
    const auto channels = static_cast<std::size_t>(m_format.channels);
    std::vector<float> chunk(kBlockFrames * channels);
    while (true) {
        std::optional<std::pair<double, quint64>> seek;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] {
                return m_stopping || m_seekRequest ||
                       (!m_ended && m_ring.size() - m_count >= chunk.size());
            });
            if (m_stopping) {
                return;
            }
            seek = std::exchange(m_seekRequest, std::nullopt);
            if (seek) {
                // What the ring holds belongs before the seek: nothing of it is pulled while the
                // decoder moves.
                m_readPos = 0;
                m_count = 0;
                m_ended = false;
            }
        }
        if (seek) {
            const bool ok = m_decoder->seek(seek->first).has_value();
            {
                std::lock_guard lock(m_mutex);
                m_readPos = 0;
                m_count = 0;
                m_ended = false;
            }
            if (seek->second != 0 && m_callbacks.seekDone) {
                m_callbacks.seekDone(seek->second, ok);
            }
            continue;
        }

        auto read = m_decoder->read(chunk.data(), kBlockFrames);
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_seekRequest) {
                continue;  // these frames belong before the seek
            }
            const std::size_t samples = read ? *read * channels : 0;
            for (std::size_t i = 0; i < samples; ++i) {
                m_ring[(m_readPos + m_count + i) % m_ring.size()] = chunk[i];
            }
            m_count += samples;
            if (!read || *read < kBlockFrames) {
                m_ended = true;
            }
            wake = m_ranDry;
            m_ranDry = false;
        }
        if (!read && m_callbacks.failed) {
            m_callbacks.failed(read.error().message);
        }
        if (wake && m_callbacks.dataAvailable) {
            m_callbacks.dataAvailable();
        }
    }
}

void PlaybackPipeline::prepareTap()
{
    m_tap->prepare(m_format.sampleRate, static_cast<int>(kBlockFrames), true);
}

std::size_t PlaybackPipeline::pull(float* out, std::size_t frames)
{
    const std::size_t got = pullDry(out, frames);
    render(out, got);
    return got;
}

std::size_t PlaybackPipeline::pullDry(float* out, std::size_t frames)
{
    const auto channels = static_cast<std::size_t>(m_format.channels);
    std::size_t got = 0;
    {
        std::lock_guard lock(m_mutex);
        // What the ring holds while a seek waits belongs before the seek: none of it is played.
        got = m_seekRequest ? 0 : std::min(frames, m_count / channels);
        const std::size_t samples = got * channels;
        for (std::size_t i = 0; i < samples; ++i) {
            out[i] = m_ring[(m_readPos + i) % m_ring.size()];
        }
        m_readPos = (m_readPos + samples) % m_ring.size();
        m_count -= samples;
        if (got == 0) {
            m_ranDry = true;
        }
    }
    m_wake.notify_all();
    return got;
}

void PlaybackPipeline::render(float* frames, std::size_t count)
{
    const auto channels = static_cast<std::size_t>(m_format.channels);
    // The tap sees whole sub-blocks it was prepared for; its band sum is kept within ±1.
    for (std::size_t done = 0; done < count; done += kBlockFrames) {
        const std::size_t block = std::min(kBlockFrames, count - done);
        float* samples = frames + done * channels;
        m_tap->render(samples, m_format.channels, static_cast<int>(block));
        for (std::size_t i = 0; i < block * channels; ++i) {
            samples[i] = std::clamp(samples[i], -1.0f, 1.0f);
        }
    }
}

void PlaybackPipeline::restartTap() { m_tap->restart(); }

bool PlaybackPipeline::tapIsCurrent() const { return m_tap->isCurrent(); }

bool PlaybackPipeline::isDrained() const
{
    std::lock_guard lock(m_mutex);
    return m_ended && m_count == 0 && !m_seekRequest;
}

std::size_t PlaybackPipeline::bufferedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_count / static_cast<std::size_t>(m_format.channels);
}

}  // namespace quelto::playback
