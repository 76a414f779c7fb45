/*
 * Carries decoded audio from a background thread to the audio side through a ring of samples.
 * decodeLoop() writes behind the held samples and raises m_count, pullDry() reads from m_readPos
 * and lowers it, and render() filters what was pulled. Positions and flags change under m_mutex
 * while the copying runs outside it, which works because the two sides touch separate parts of the
 * ring. A seek is left as a request that the decoder thread picks up, and until it is carried out
 * a pull gives nothing.
 */
#include "playback/playback_pipeline.h"

#include <algorithm>
#include <cstring>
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
    // At least two blocks, however short ringSeconds is, so that a whole block still fits while
    // part of another is held. Four seconds at 44100 Hz make 176400 frames.
    const auto frames = std::max(static_cast<std::size_t>(ringSeconds * m_format.sampleRate),
                                 2 * kBlockFrames);
    // Sized in whole frames, and both sides move by whole frames, so the channels of one frame
    // stay together when the ring wraps.
    m_ring.assign(frames * channels, 0.0f);
}

PlaybackPipeline::~PlaybackPipeline()
{
    {
        // Set under the lock, so that the decoder cannot test its wait condition just before the
        // change and then sleep through the notification.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        // The loop uses the members of this object, so it has to be over before they are
        // destroyed. Without a start() there is nothing to join.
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
        // A request that still waits is dropped here, and whoever made it hears `false`. That
        // answer comes on the thread making the new request, after the lock is released, so the
        // callback may call back into the pipeline.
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

void PlaybackPipeline::copyIntoRing(std::size_t at, const float* frames, std::size_t samples)
{
    // The first part runs up to the end of the ring, the rest goes to its start. In a ring of 10
    // samples, 6 samples at 8 are split into 2 and 4; when nothing wraps, the second copy has
    // length 0.
    const std::size_t first = std::min(samples, m_ring.size() - at);
    std::memcpy(m_ring.data() + at, frames, first * sizeof(float));
    std::memcpy(m_ring.data(), frames + first, (samples - first) * sizeof(float));
}

void PlaybackPipeline::copyOutOfRing(std::size_t at, float* frames, std::size_t samples) const
{
    const std::size_t first = std::min(samples, m_ring.size() - at);
    std::memcpy(frames, m_ring.data() + at, first * sizeof(float));
    std::memcpy(frames + first, m_ring.data(), (samples - first) * sizeof(float));
}

void PlaybackPipeline::decodeLoop()
{
    const auto channels = static_cast<std::size_t>(m_format.channels);
    std::vector<float> chunk(kBlockFrames * channels);
    // Once the ring is full the decoder rests until a quarter of it is free again.
    const std::size_t refillRoom = std::max(chunk.size(), m_ring.size() / 4);
    // One block is enough to begin with, so decoding starts at once and goes on block by block
    // until the ring is full.
    std::size_t wantRoom = chunk.size();
    while (true) {
        std::optional<std::pair<double, quint64>> seek;
        std::size_t writeAt = 0;
        {
            std::unique_lock lock(m_mutex);
            // Published so that pullDry() can tell when it has freed enough and need not wake this
            // thread after each pull.
            m_decoderWaitsFor = wantRoom;
            // A seek waits for a pull copying out of the ring to finish: it empties the ring.
            m_wake.wait(lock, [&] {
                return m_stopping || (m_seekRequest && !m_pullCopying) ||
                       (!m_seekRequest && !m_ended && room() >= m_decoderWaitsFor);
            });
            if (m_stopping) {
                return;
            }
            // Taken out under the lock: a request made from here on is a new one, found after the
            // next read or at the next wait.
            seek = std::exchange(m_seekRequest, std::nullopt);
            if (seek) {
                // What the ring holds belongs before the seek: nothing of it is pulled while the
                // decoder moves.
                m_readPos = 0;
                m_count = 0;
                m_ended = false;
            }
            // Stays right while the block is decoded outside the lock, because a pull moves
            // m_readPos forward and m_count down by the same amount.
            writeAt = (m_readPos + m_count) % m_ring.size();
        }
        if (seek) {
            const bool ok = m_decoder->seek(seek->first).has_value();
            {
                std::lock_guard lock(m_mutex);
                m_readPos = 0;
                m_count = 0;
                m_ended = false;
            }
            // After a seek the ring is filled again without the rest for a quarter of free room.
            wantRoom = chunk.size();
            if (seek->second != 0 && m_callbacks.seekDone) {
                m_callbacks.seekDone(seek->second, ok);
            }
            continue;
        }

        auto read = m_decoder->read(chunk.data(), kBlockFrames);
        // A failed read counts as zero samples and then takes the same path as the end.
        const std::size_t samples = read ? *read * channels : 0;
        // Where no frame is held: nothing reads there, and only this thread moves it.
        copyIntoRing(writeAt, chunk.data(), samples);
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            // The skipped frames were copied but not counted, so they lie outside the held range
            // and are overwritten later.
            if (m_seekRequest) {
                continue;  // these frames belong before the seek
            }
            m_count += samples;
            // A short block means the end. m_ended then keeps the loop asleep until a seek or the
            // destructor.
            if (!read || *read < kBlockFrames) {
                m_ended = true;
            }
            // Fires after an empty last block or a failure too, so that a starved audio side looks
            // again and can find the ring drained.
            wake = m_ranDry;
            m_ranDry = false;
            // At 44100 Hz stereo the ring has 352800 samples. Blocks of 8192 follow one another
            // while one fits; after that the decoder sleeps until 88200 samples, one second, are
            // free.
            wantRoom = room() >= chunk.size() ? chunk.size() : refillRoom;
        }
        // The callbacks run without the lock, since one that asks isDrained() or pulls would
        // otherwise lock m_mutex twice.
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
    // The block size given here is the largest that render() hands over; the two have to stay in
    // step.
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
    std::size_t readAt = 0;
    {
        std::lock_guard lock(m_mutex);
        // What the ring holds while a seek waits belongs before the seek: none of it is played.
        got = m_seekRequest ? 0 : std::min(frames, m_count / channels);
        if (got == 0) {
            // Asks the decoder to call dataAvailable once it has finished its next block.
            m_ranDry = true;
            return 0;
        }
        readAt = m_readPos;
        // Holds back a seek while the copy below reads the ring; otherwise the decoder could empty
        // it and write new frames over the ones being read.
        m_pullCopying = true;
    }
    const std::size_t samples = got * channels;
    copyOutOfRing(readAt, out, samples);
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_pullCopying = false;
        if (m_seekRequest) {
            // Asked for while this copied: what it copied belongs before the seek.
            m_ranDry = true;
            // With zero frames taken the positions below stay put; the decoder resets them when it
            // makes the seek.
            got = 0;
        }
        // Compared with the room afterwards, so that the pull which crosses the threshold wakes
        // the decoder and later ones do not.
        const std::size_t roomBefore = room();
        m_readPos = (m_readPos + got * channels) % m_ring.size();
        m_count -= got * channels;
        // The decoder waits for room, or for this copy to end before a seek.
        wake = (roomBefore < m_decoderWaitsFor && room() >= m_decoderWaitsFor) || m_seekRequest;
    }
    if (wake) {
        m_wake.notify_all();
    }
    return got;
}

void PlaybackPipeline::render(float* frames, std::size_t count)
{
    const auto channels = static_cast<std::size_t>(m_format.channels);
    // The tap sees whole sub-blocks it was prepared for; its band sum is kept within ±1.
    for (std::size_t done = 0; done < count; done += kBlockFrames) {
        // 10000 frames go through as 4096, 4096 and 1808.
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
    // A waiting seek will bring new frames, so an empty ring is not the end of the item then.
    return m_ended && m_count == 0 && !m_seekRequest;
}

std::size_t PlaybackPipeline::bufferedFrames() const
{
    std::lock_guard lock(m_mutex);
    return m_count / static_cast<std::size_t>(m_format.channels);
}

}  // namespace quelto::playback
