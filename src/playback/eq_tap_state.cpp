/*
 * Filters audio in place with parameters that another thread may replace at any time. Setters and
 * prepare() write pending values under the lock and raise a generation count; render() compares
 * that count with the one it last applied and, on a difference, redesigns its filters. The signal
 * then passes through the channel fold, the phone filter and the sum of the bands, in that order.
 * Filter memory carries over from one render to the next, so consecutive calls must bring
 * consecutive audio, with restart() in between where the stream jumps.
 */
#include "playback/eq_tap_state.h"

#include <algorithm>

#include "playback/band_filter_design.h"

namespace quelto::playback {

namespace {

// One section in transposed direct form II over one channel's samples (every `stride`-th
// float), its memory read before and written back after.
inline void runSection(float* samples, int stride, int count, float b0, float b1, float b2,
                       float a1, float a2, float& z1, float& z2)
{
    float s1 = z1;
    float s2 = z2;
    for (int i = 0; i < count; ++i) {
        float& x = samples[static_cast<std::ptrdiff_t>(i) * stride];
        const float in = x;
        const float y = b0 * in + s1;
        // s1 takes the old s2, so it has to be updated before s2 is overwritten.
        s1 = b1 * in - a1 * y + s2;
        s2 = b2 * in - a2 * y;
        x = y;
    }
    z1 = s1;
    z2 = s2;
}

// Frames of `buffer` a render of `frames` may touch.
int framesIn(const EqTapState::Buffer& buffer, int frames)
{
    // Rounds down to whole frames: 4100 bytes of stereo floats, at 8 bytes a frame, give 512. The
    // division needs a positive channel count, so callers check usable() first.
    const std::size_t whole = buffer.bytes / (sizeof(float) * static_cast<std::size_t>(buffer.channels));
    return static_cast<int>(std::min<std::size_t>(whole, static_cast<std::size_t>(frames)));
}

bool usable(const EqTapState::Buffer& buffer)
{
    return buffer.data != nullptr && buffer.channels > 0;
}

}  // namespace

// Both work buffers start at 4096 × 16 = 65536 floats, so a render has room even before prepare()
// is called.
EqTapState::EqTapState()
    : m_dry(static_cast<std::size_t>(kMinFrames) * kMaxChannels),
      m_work(static_cast<std::size_t>(kMinFrames) * kMaxChannels)
{
}

void EqTapState::setPendingBands(const QList<PlaybackBand>& bands)
{
    std::lock_guard lock(m_lock);
    m_pendingBandCount = static_cast<int>(std::min<qsizetype>(bands.size(), kMaxBands));
    for (int i = 0; i < m_pendingBandCount; ++i) {
        m_pendingBands[static_cast<std::size_t>(i)] = bands[i];
    }
    // Raised while the lock is held, after the values are in place, so a render that sees the new
    // count under the lock also sees the bands that belong to it.
    m_publishedGeneration.store(++m_generation, std::memory_order_release);
}

void EqTapState::setPendingMode(ChannelMode mode, double phoneLow, double phoneHigh)
{
    std::lock_guard lock(m_lock);
    m_pendingMode = mode;
    m_pendingPhoneBand = {phoneLow, phoneHigh};
    // Bands and mode share one count, so a mode change also redesigns the bands and clears their
    // memory.
    m_publishedGeneration.store(++m_generation, std::memory_order_release);
}

void EqTapState::prepare(double sampleRate, int maxFrames, bool formatSupported)
{
    {
        std::lock_guard lock(m_lock);
        m_sampleRate = sampleRate;
        m_publishedGeneration.store(++m_generation, std::memory_order_release);
    }
    const std::size_t needed =
        static_cast<std::size_t>(std::max(maxFrames, kMinFrames)) * kMaxChannels;
    // The buffers only grow, and both together, so checking one size is enough. They are touched
    // by the audio side alone and need no lock; 8192 frames make 131072 floats each.
    if (m_dry.size() < needed) {
        m_dry.assign(needed, 0.0f);
        m_work.assign(needed, 0.0f);
    }
    m_formatSupported = formatSupported;
}

void EqTapState::restart()
{
    // No real count reaches this value, so the next render that gets the lock rebuilds. The memory
    // is cleared here as well because a render that finds the lock busy goes on with the old
    // coefficients and must not ring with audio from before the restart.
    m_appliedGeneration = kStaleGeneration;
    m_z1.fill(0);
    m_z2.fill(0);
    m_pz1.fill(0);
    m_pz2.fill(0);
}

// Reads the pending values, so the caller holds the lock. Coefficients are stored flat, four slots
// per band: section 1 of band 2 is at 2 × 4 + 1 = 9. A band that needs no filter gets a section
// count of 0 and later adds the signal unfiltered.
void EqTapState::rebuildFilters(double sampleRate)
{
    m_bandCount = std::min(m_pendingBandCount, kMaxBands);
    for (int b = 0; b < m_bandCount; ++b) {
        const PlaybackBand band = m_pendingBands[static_cast<std::size_t>(b)];
        const band_filter_design::Sections designed =
            band_filter_design::sections(band.low, band.high, sampleRate);
        const int count = std::min(designed.count, kMaxSections);
        m_sectionCounts[static_cast<std::size_t>(b)] = count;
        for (int s = 0; s < count; ++s) {
            const auto& q = designed.items[static_cast<std::size_t>(s)];
            const auto at = static_cast<std::size_t>(b * kMaxSections + s);
            m_b0[at] = static_cast<float>(q.b0);
            m_b1[at] = static_cast<float>(q.b1);
            m_b2[at] = static_cast<float>(q.b2);
            m_a1[at] = static_cast<float>(q.a1);
            m_a2[at] = static_cast<float>(q.a2);
        }
    }
    m_phoneSectionCount = 0;
    if (m_pendingMode == ChannelMode::Phone) {
        const band_filter_design::Sections designed = band_filter_design::sections(
            m_pendingPhoneBand.low, m_pendingPhoneBand.high, sampleRate);
        m_phoneSectionCount = std::min(designed.count, kMaxSections);
        for (int s = 0; s < m_phoneSectionCount; ++s) {
            const auto& q = designed.items[static_cast<std::size_t>(s)];
            const auto at = static_cast<std::size_t>(s);
            m_pb0[at] = static_cast<float>(q.b0);
            m_pb1[at] = static_cast<float>(q.b1);
            m_pb2[at] = static_cast<float>(q.b2);
            m_pa1[at] = static_cast<float>(q.a1);
            m_pa2[at] = static_cast<float>(q.a2);
        }
    }
    // The memory was built up with the previous coefficients and would feed a false transient into
    // the new filters.
    m_z1.fill(0);
    m_z2.fill(0);
    m_pz1.fill(0);
    m_pz2.fill(0);
}

void EqTapState::render(float* interleaved, int channels, int frames)
{
    if (interleaved == nullptr || channels <= 0 || frames <= 0) {
        return;
    }
    const Buffer buffer{interleaved,
                        static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels) *
                            sizeof(float),
                        channels};
    render(std::span<const Buffer>(&buffer, 1), frames);
}

void EqTapState::render(std::span<const Buffer> buffers, int frames)
{
    if (frames <= 0 || !m_formatSupported) {
        return;
    }
    // When the lock is busy the counts stay different, so a later render picks the change up.
    if (m_lock.try_lock()) {
        if (m_generation != m_appliedGeneration) {
            m_appliedGeneration = m_generation;
            rebuildFilters(m_sampleRate);
            m_renderMode = m_pendingMode;
            m_bandsActive = m_bandCount > 0;
        }
        m_lock.unlock();
    }

    // Folding comes first, so the phone filter and the bands work on the folded signal. In normal
    // mode without bands the samples are left untouched.
    if (m_renderMode != ChannelMode::Normal) {
        foldChannels(buffers, frames);
    } else if (!m_bandsActive) {
        return;
    }

    // Number of channels in the buffers already passed, which gives each channel its own filter
    // memory: with two mono buffers, the second one's channel is number 1. Skipped buffers count
    // too, so the channels after them keep their slots.
    int base = 0;
    for (const Buffer& buffer : buffers) {
        const int n = buffer.channels;
        if (!usable(buffer)) {
            base += std::max(n, 0);
            continue;
        }
        const int count = framesIn(buffer, frames);
        const std::size_t samples = static_cast<std::size_t>(count) * static_cast<std::size_t>(n);
        if (count <= 0 || samples > m_dry.size()) {
            base += n;
            continue;
        }

        // Sections run in series on the same samples, each taking the previous one's output.
        if (m_renderMode == ChannelMode::Phone && m_phoneSectionCount > 0) {
            for (int c = 0; c < n && base + c < kMaxChannels; ++c) {
                for (int s = 0; s < m_phoneSectionCount; ++s) {
                    const auto at = static_cast<std::size_t>((base + c) * kMaxSections + s);
                    const auto q = static_cast<std::size_t>(s);
                    runSection(buffer.data + c, n, count, m_pb0[q], m_pb1[q], m_pb2[q], m_pa1[q],
                               m_pa2[q], m_pz1[at], m_pz2[at]);
                }
            }
        }

        if (m_bandsActive) {
            // Bands run in parallel: the input is set aside, the output starts at zero, and each
            // band filters a new copy of the input before being added. Where bands overlap, their
            // shared frequencies therefore add up.
            std::copy_n(buffer.data, samples, m_dry.data());
            std::fill_n(buffer.data, samples, 0.0f);
            for (int b = 0; b < m_bandCount; ++b) {
                std::copy_n(m_dry.data(), samples, m_work.data());
                const int sectionCount = m_sectionCounts[static_cast<std::size_t>(b)];
                for (int c = 0; c < n && base + c < kMaxChannels; ++c) {
                    for (int s = 0; s < sectionCount; ++s) {
                        const auto q = static_cast<std::size_t>(b * kMaxSections + s);
                        // Memory is laid out by band, then channel, then section: band 1, channel
                        // 2, section 3 is at (1 × 16 + 2) × 4 + 3 = 75.
                        const auto at = static_cast<std::size_t>(
                            (b * kMaxChannels + base + c) * kMaxSections + s);
                        runSection(m_work.data() + c, n, count, m_b0[q], m_b1[q], m_b2[q], m_a1[q],
                                   m_a2[q], m_z1[at], m_z2[at]);
                    }
                }
                for (std::size_t i = 0; i < samples; ++i) {
                    buffer.data[i] += m_work[i];
                }
            }
            // Channels past the filter memory carry their input once.
            for (int c = std::max(kMaxChannels - base, 0); c < n; ++c) {
                // The sum above added these channels unfiltered once per band, three times over
                // with three bands, so it is replaced by the input. With base 14 and four
                // channels, this covers channels 2 and 3 of the buffer.
                for (int f = 0; f < count; ++f) {
                    const auto i = static_cast<std::size_t>(f) * static_cast<std::size_t>(n) +
                                   static_cast<std::size_t>(c);
                    buffer.data[i] = m_dry[i];
                }
            }
        }
        base += n;
    }
}

// Finds a left and a right channel, either as the first two of one interleaved buffer or as the
// first channels of two separate buffers, and writes the same value to both. Further channels keep
// their samples. It is called only when the mode is not normal, since everything except Side is
// averaged here.
void EqTapState::foldChannels(std::span<const Buffer> buffers, int frames) const
{
    std::size_t first = 0;
    while (first < buffers.size() && !usable(buffers[first])) {
        ++first;
    }
    if (first == buffers.size()) {
        return;
    }
    const Buffer& a = buffers[first];
    float* left = nullptr;
    float* right = nullptr;
    int leftStride = 0;
    int rightStride = 0;
    int count = 0;
    if (a.channels >= 2) {
        left = a.data;
        right = a.data + 1;
        leftStride = rightStride = a.channels;
        count = framesIn(a, frames);
    } else {
        std::size_t second = first + 1;
        while (second < buffers.size() && !usable(buffers[second])) {
            ++second;
        }
        if (second == buffers.size()) {
            return;  // a mono signal has nothing to fold
        }
        const Buffer& b = buffers[second];
        left = a.data;
        right = b.data;
        leftStride = 1;
        rightStride = b.channels;
        // The two buffers may differ in length, so the shorter one sets the count.
        count = std::min(framesIn(b, frames), framesIn(a, frames));
    }
    const bool side = m_renderMode == ChannelMode::Side;
    for (int f = 0; f < count; ++f) {
        float& l = left[static_cast<std::ptrdiff_t>(f) * leftStride];
        float& r = right[static_cast<std::ptrdiff_t>(f) * rightStride];
        // With l = 0.8 and r = 0.2, Side gives 0.3 and the other modes 0.5. Identical channels
        // cancel to silence in Side. The half keeps the result within the range of the inputs'
        // magnitudes.
        const float v = side ? (l - r) * 0.5f : (l + r) * 0.5f;
        l = v;
        r = v;
    }
}

}  // namespace quelto::playback
