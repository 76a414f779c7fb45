#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include <QList>

#include "playback/playback_values.h"

namespace quelto::playback {

// The band-solo and channel-mode tap: the state it shares between the GUI thread, which hands
// it new parameters, and the audio thread, which filters the samples the sink pulls.
//
// Threads: setPendingBands() and setPendingMode() run on the GUI thread and wait for the lock,
// holding it only to copy the values in. prepare() and render() run on the audio thread;
// render() only ever try-locks, once per call, and keeps the parameters in force when the lock
// is busy, so the audio thread never waits. Everything below the lock belongs to the audio side.
//
// render() allocates nothing: the work buffers are sized in prepare() (at least 4096 frames of
// 16 channels), and a buffer larger than that passes unfiltered.
class EqTapState {
public:
    static constexpr int kMaxBands = 8;
    static constexpr int kMaxSections = 4;
    static constexpr int kMaxChannels = 16;
    static constexpr int kMinFrames = 4096;

    // One buffer of 32-bit float samples: `channels` interleaved channels in `bytes` bytes.
    struct Buffer {
        float* data = nullptr;
        std::size_t bytes = 0;
        int channels = 0;
    };

    EqTapState();

    // GUI thread. The bands to sum (the first eight of `bands`); an empty list plays the full
    // signal.
    void setPendingBands(const QList<PlaybackBand>& bands);
    // GUI thread. The channel mode and the (cleaned) phone range.
    void setPendingMode(ChannelMode mode, double phoneLow, double phoneHigh);

    // Audio thread, before the first render of a stream: its sample rate, the most frames one
    // render call may bring, and whether the samples are 32-bit floats (when not, every render
    // passes the audio unchanged). The next render designs the filters for this rate afresh.
    void prepare(double sampleRate, int maxFrames, bool formatSupported);

    // Audio thread: filters `frames` frames of `buffers` in place.
    void render(std::span<const Buffer> buffers, int frames);
    // The same for one interleaved buffer.
    void render(float* interleaved, int channels, int frames);

    // Any thread: how many parameter changes (and prepares) have been handed in so far. An
    // output that holds rendered audio compares it with what it rendered to know it is stale.
    std::uint64_t generation() const { return m_publishedGeneration.load(std::memory_order_acquire); }
    // Audio thread: whether the parameters in force are the latest handed in.
    bool isCurrent() const { return m_appliedGeneration == generation(); }
    // Audio thread: the next render starts afresh, as after a change: the filter memory is
    // cleared, and the latest parameters are taken (when the lock is free then; otherwise those
    // in force stay, and isCurrent() stays false).
    void restart();

    // Whether the last render applied anything (a fold or bands); for tests and the harness.
    bool isProcessing() const { return m_renderMode != ChannelMode::Normal || m_bandsActive; }

private:
    void rebuildFilters(double sampleRate);
    void foldChannels(std::span<const Buffer> buffers, int frames) const;

    // Under m_lock.
    std::mutex m_lock;
    std::array<PlaybackBand, kMaxBands> m_pendingBands{};
    int m_pendingBandCount = 0;
    ChannelMode m_pendingMode = ChannelMode::Normal;
    PlaybackBand m_pendingPhoneBand{300, 4000};
    std::uint64_t m_generation = 0;
    double m_sampleRate = 44100;
    // m_generation as last written, readable without the lock.
    std::atomic<std::uint64_t> m_publishedGeneration{0};

    // Audio side.
    static constexpr std::uint64_t kStaleGeneration = ~std::uint64_t{0};
    std::uint64_t m_appliedGeneration = 0;
    ChannelMode m_renderMode = ChannelMode::Normal;
    bool m_bandsActive = false;
    bool m_formatSupported = true;
    int m_bandCount = 0;
    std::array<int, kMaxBands> m_sectionCounts{};
    static constexpr int kBandSlots = kMaxBands * kMaxSections;
    std::array<float, kBandSlots> m_b0{}, m_b1{}, m_b2{}, m_a1{}, m_a2{};
    static constexpr int kBandMemory = kMaxBands * kMaxChannels * kMaxSections;
    std::array<float, kBandMemory> m_z1{}, m_z2{};
    int m_phoneSectionCount = 0;
    std::array<float, kMaxSections> m_pb0{}, m_pb1{}, m_pb2{}, m_pa1{}, m_pa2{};
    static constexpr int kPhoneMemory = kMaxChannels * kMaxSections;
    std::array<float, kPhoneMemory> m_pz1{}, m_pz2{};
    std::vector<float> m_dry;
    std::vector<float> m_work;
};

}  // namespace quelto::playback
