#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QString>

#include "playback/playback_decoder.h"

namespace quelto::playback {

class EqTapState;

// One item's audio path: a decoder thread fills a ring buffer, and the audio side pulls
// frames out of it through the band-solo tap.
//
// The ring holds seconds of audio, so that the decoder thread needs the processor only now and
// then: it rests until a good part of the ring is free, then decodes until it is full. On a
// busy machine a thread may wait long for the processor; the audio side then still finds
// frames, and it never waits for the decoder thread either: frames are copied into and out of
// the ring outside the lock, which guards only where they stand. (A decoder thread stalled
// holding the lock while it copied would stall the pull.)
//
// Threads: the decoder runs on a thread of its own from start() until destruction. pull(),
// prepareTap() and isDrained() belong to the audio side (the sink's thread, or whatever thread
// stands in for it; one at a time); requestSeek() may be called from any thread. The callbacks
// are called on the decoder thread.
class PlaybackPipeline {
public:
    // Frames one pull hands the tap at a time, at most.
    static constexpr std::size_t kBlockFrames = 4096;
    // Seconds of decoded audio the ring holds; the decoder starts again once a quarter is free.
    static constexpr double kRingSeconds = 4.0;

    struct Callbacks {
        // New frames arrived after a pull had found the ring empty.
        std::function<void()> dataAvailable;
        // A requested seek is done (ok) or could not be made.
        std::function<void(quint64 token, bool ok)> seekDone;
        // Decoding stopped with an error before the end.
        std::function<void(const QString& message)> failed;
    };

    PlaybackPipeline(std::unique_ptr<PlaybackDecoder> decoder, std::shared_ptr<EqTapState> tap,
                     Callbacks callbacks, double ringSeconds = kRingSeconds);
    ~PlaybackPipeline();
    PlaybackPipeline(const PlaybackPipeline&) = delete;
    PlaybackPipeline& operator=(const PlaybackPipeline&) = delete;

    const PlaybackDecoder::Format& format() const { return m_format; }

    void start();
    // Moves to `seconds` exactly and drops what the ring held; a token other than 0 is passed
    // to seekDone(). A later request replaces one not yet begun.
    void requestSeek(double seconds, quint64 token = 0);

    // Audio side: tells the tap this item's rate before the first pull.
    void prepareTap();
    // Audio side: up to `frames` frames into `out`, filtered by the tap and kept within ±1;
    // 0 when the ring is empty for now or for good, or a seek is still to be made.
    std::size_t pull(float* out, std::size_t frames);
    // Audio side: the same in two steps, for an output that keeps the frames as decoded to
    // filter them again: the frames before the tap, then the tap over some of them.
    std::size_t pullDry(float* out, std::size_t frames);
    void render(float* frames, std::size_t count);
    // Audio side: the next render starts the tap afresh (see EqTapState::restart).
    void restartTap();
    // Audio side: whether the tap renders with the latest parameters handed to it.
    bool tapIsCurrent() const;
    // The decoder reached the end (or failed) and the ring is empty.
    bool isDrained() const;
    // Frames in the ring now.
    std::size_t bufferedFrames() const;

private:
    void decodeLoop();
    // Copies `samples` samples between `frames` and the ring at `at`, wrapping at its end.
    void copyIntoRing(std::size_t at, const float* frames, std::size_t samples);
    void copyOutOfRing(std::size_t at, float* frames, std::size_t samples) const;
    // Under m_mutex: the free room, in samples.
    std::size_t room() const { return m_ring.size() - m_count; }

    std::unique_ptr<PlaybackDecoder> m_decoder;
    PlaybackDecoder::Format m_format;
    std::shared_ptr<EqTapState> m_tap;
    Callbacks m_callbacks;

    // Under m_mutex, except the frames in m_ring: the decoder writes only where no frame is
    // held, the audio side reads only frames held, each outside the lock. A seek empties the
    // ring only while no pull is copying (m_pullCopying).
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<float> m_ring;
    std::size_t m_readPos = 0;
    std::size_t m_count = 0;  // samples held
    std::size_t m_decoderWaitsFor = 0;  // the room the resting decoder waits for, in samples
    bool m_pullCopying = false;
    bool m_ended = false;
    bool m_stopping = false;
    bool m_ranDry = false;
    std::optional<std::pair<double, quint64>> m_seekRequest;
    std::thread m_thread;
};

}  // namespace quelto::playback
