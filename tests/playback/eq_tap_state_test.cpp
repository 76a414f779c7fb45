/*
 * Checks the equalizer tap by rendering generated sines and short hand-written buffers through it,
 * then comparing levels or exact samples. The level tests work in dB through the helpers at the
 * top, while the folding and pass-through tests compare sample values. A tap is prepared first,
 * then given pending bands or a pending channel mode, which take effect in the next render. Filter
 * memory lives in the tap between renders, so tests that need a known start use a fresh tap or
 * restart it.
 */
#include "playback/eq_tap_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "playback/band_filter_design.h"

namespace quelto::playback {
namespace {

constexpr int kRate = 44100;

// Interleaved stereo of the same sine on both channels (or `right` on the right).
std::vector<float> stereoSine(double hz, int frames, double amplitude = 0.5, double rightHz = -1)
{
    std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        samples[static_cast<std::size_t>(2 * i)] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * t));
        // A negative rightHz, the default, stands for "same as the left"; 0 is a real value and
        // gives a silent right channel.
        const double r = rightHz < 0 ? hz : rightHz;
        samples[static_cast<std::size_t>(2 * i + 1)] =
            static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * r * t));
    }
    return samples;
}

// `from` counts samples, not frames, and must lie below the size or the mean divides by zero. The
// 1e-30 term keeps digital silence at a finite -300 dB instead of minus infinity.
double rmsDb(const std::vector<float>& samples, std::size_t from)
{
    double sum = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    return 10 * std::log10(sum / static_cast<double>(samples.size() - from) + 1e-30);
}

// Renders in blocks of 4096 frames, as the sink side does.
void renderAll(EqTapState& tap, std::vector<float>& samples, int channels = 2)
{
    const int frames = static_cast<int>(samples.size()) / channels;
    // The last block may be short: 132300 frames make 32 full blocks and one of 1228. The block
    // size equals the frame count the tests pass to prepare(), so no block exceeds it.
    for (int done = 0; done < frames; done += 4096) {
        tap.render(samples.data() + static_cast<std::ptrdiff_t>(done) * channels, channels,
                   std::min(4096, frames - done));
    }
}

// The level change in dB the tap makes to a sine, measured after one second of settling.
double gainDb(EqTapState& tap, double hz)
{
    std::vector<float> in = stereoSine(hz, 3 * kRate);
    std::vector<float> out = in;
    renderAll(tap, out);
    // With two channels, kRate * 2 samples are 44100 frames, the one second skipped. Subtracting
    // the input level cancels the sine's amplitude and leaves only the filter's gain.
    return rmsDb(out, kRate * 2) - rmsDb(in, kRate * 2);
}

TEST(BandFilterDesignTest, SectionsFollowTheEdges)
{
    struct Case {
        double low, high;
        int count;
    };
    // An edge that needs filtering costs two sections, so a band with both edges has four. The
    // cases pin the limits: a lower edge of 19.9 Hz gets no high-pass but 20 Hz does, and an upper
    // edge of 19845 Hz, 0.45 of the rate, already gets no low-pass.
    const Case cases[] = {
        {0, 80, 2},      {80, 160, 4},  {5000, 20000, 2}, {0, 20000, 0},
        {0, 5, 2},       {19.9, 80, 2}, {20, 80, 4},      {300, 19845, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << "-" << c.high);
        EXPECT_EQ(band_filter_design::sections(c.low, c.high, kRate).count, c.count);
    }
    const auto lowPass = band_filter_design::sections(0, 80, kRate);
    // The two sections carry different Q values, 0.5411961 here and 1.30656296 in the second one
    // below; cascaded they form a fourth-order Butterworth filter.
    const auto expected = band_filter_design::lowPass(80, 0.5411961, kRate);
    EXPECT_DOUBLE_EQ(lowPass.items[0].b0, expected.b0);
    EXPECT_DOUBLE_EQ(lowPass.items[0].a2, expected.a2);
    const auto raised = band_filter_design::sections(0, 5, kRate);
    EXPECT_DOUBLE_EQ(raised.items[1].a1, band_filter_design::lowPass(10, 1.30656296, kRate).a1)
        << "corner raised to 10 Hz";
}

TEST(EqTapStateTest, NothingSelectedPassesTheInputUnchanged)
{
    EqTapState tap;
    tap.prepare(kRate, 4096, true);
    std::vector<float> in = stereoSine(440, 8192);
    std::vector<float> out = in;
    renderAll(tap, out);
    EXPECT_EQ(out, in);
}

TEST(EqTapStateTest, BandResponsesAtTheEdges)
{
    struct Case {
        const char* name;
        PlaybackBand band;
        ChannelMode mode;
        double hz;
        double db;      // expected change
        bool atMost;    // db is a ceiling
    };
    // The figures follow the fourth-order slope: -3 dB at the corner, and one octave out
    // 10·log10(1 + 2^8) = 24.1 dB down. For the phone mode, 100 Hz is a third of the 300 Hz edge,
    // so 10·log10(1 + 3^8) gives 38.2 dB.
    const Case cases[] = {
        {"0-80 at 40 Hz", {0, 80}, ChannelMode::Normal, 40, 0.0, false},
        {"0-80 at 80 Hz", {0, 80}, ChannelMode::Normal, 80, -3.0, false},
        {"0-80 at 160 Hz", {0, 80}, ChannelMode::Normal, 160, -24.1, false},
        {"0-80 at 1 kHz", {0, 80}, ChannelMode::Normal, 1000, -60, true},
        {"80-160 at 40 Hz", {80, 160}, ChannelMode::Normal, 40, -24.1, false},
        {"80-160 at 320 Hz", {80, 160}, ChannelMode::Normal, 320, -24.1, false},
        {"phone at 1 kHz", {}, ChannelMode::Phone, 1000, 0.0, false},
        {"phone at 100 Hz", {}, ChannelMode::Phone, 100, -38.2, false},
        {"phone at 8 kHz", {}, ChannelMode::Phone, 8000, -27.2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tap for each case keeps one band's filter memory and settings out of the next
        // measurement.
        EqTapState tap;
        tap.prepare(kRate, 4096, true);
        if (c.mode == ChannelMode::Normal) {
            tap.setPendingBands({c.band});
        } else {
            tap.setPendingMode(c.mode, 300, 4000);
        }
        const double db = gainDb(tap, c.hz);
        if (c.atMost) {
            EXPECT_LE(db, c.db);
        } else {
            EXPECT_NEAR(db, c.db, 0.5);
        }
    }
}

TEST(EqTapStateTest, BandsThatDesignToNothingAddTheInput)
{
    EqTapState tap;
    tap.prepare(kRate, 4096, true);
    // Each of these bands has zero sections, so it contributes the plain input, and two of them
    // sum to twice the input. The amplitude of 0.25 keeps the sum at 0.5, well inside full scale.
    tap.setPendingBands({{0, 20000}, {0, 20000}});
    std::vector<float> in = stereoSine(440, 4096, 0.25);
    std::vector<float> out = in;
    renderAll(tap, out);
    for (std::size_t i = 0; i < in.size(); ++i) {
        ASSERT_FLOAT_EQ(out[i], 2 * in[i]);
    }
}

TEST(EqTapStateTest, AllSixDefaultBandsAreNotTheInput)
{
    EqTapState tap;
    tap.prepare(kRate, 4096, true);
    // Selecting everything must not be treated like selecting nothing: the bands are still
    // filtered and summed.
    tap.setPendingBands(defaultSoloBands());
    std::vector<float> in = stereoSine(1000, 8192, 0.25);
    std::vector<float> out = in;
    renderAll(tap, out);
    EXPECT_NE(out, in);
}

TEST(EqTapStateTest, OnlyTheFirstEightBandsApply)
{
    EqTapState tap;
    tap.prepare(kRate, 4096, true);
    // Ten unfiltered bands would give a factor of 10 if all counted; the expected factor is 8. The
    // 0.01 amplitude keeps either sum far from full scale.
    tap.setPendingBands(QList<PlaybackBand>(10, PlaybackBand{0, 20000}));
    std::vector<float> in = stereoSine(440, 1024, 0.01);
    std::vector<float> out = in;
    renderAll(tap, out);
    // Index 11 is the right sample of frame 5. Frame 0 of a sine is zero and would match any
    // factor.
    EXPECT_FLOAT_EQ(out[11], 8 * in[11]);
}

TEST(EqTapStateTest, ChannelFolds)
{
    struct Case {
        ChannelMode mode;
        float left, right;  // expected for L = 0.5, R = 0.1
    };
    // Mono is (0.5 + 0.1) / 2 = 0.3 and Side is (0.5 - 0.1) / 2 = 0.2, written to both channels.
    const Case cases[] = {{ChannelMode::Mono, 0.3f, 0.3f}, {ChannelMode::Side, 0.2f, 0.2f}};
    for (const Case& c : cases) {
        EqTapState tap;
        tap.prepare(kRate, 4096, true);
        tap.setPendingMode(c.mode, 300, 4000);
        std::vector<float> samples{0.5f, 0.1f, 0.5f, 0.1f};
        tap.render(samples.data(), 2, 2);
        EXPECT_FLOAT_EQ(samples[0], c.left);
        EXPECT_FLOAT_EQ(samples[3], c.right);
    }
    // Side of equal channels is silence; a lone mono channel is left alone.
    EqTapState tap;
    tap.prepare(kRate, 4096, true);
    tap.setPendingMode(ChannelMode::Side, 300, 4000);
    std::vector<float> same = stereoSine(440, 4096);
    renderAll(tap, same);
    EXPECT_LE(rmsDb(same, 0), -100);
    std::vector<float> mono{0.5f, 0.25f};
    tap.render(mono.data(), 1, 2);
    EXPECT_EQ(mono, (std::vector<float>{0.5f, 0.25f}));
}

TEST(EqTapStateTest, SeparateChannelBuffersFoldAsAPair)
{
    EqTapState tap;
    tap.prepare(kRate, 4096, true);
    tap.setPendingMode(ChannelMode::Mono, 300, 4000);
    std::vector<float> left{1.0f, 0.0f};
    std::vector<float> right{0.0f, 1.0f};
    // Each buffer holds one channel of two floats, hence 8 bytes. Folding must pair samples across
    // the buffers: (1 + 0) / 2, then (0 + 1) / 2.
    const EqTapState::Buffer buffers[] = {{left.data(), 8, 1}, {right.data(), 8, 1}};
    tap.render(buffers, 2);
    EXPECT_EQ(left, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(right, (std::vector<float>{0.5f, 0.5f}));
}

TEST(EqTapStateTest, UnsupportedFormatsAndOversizedBuffersPassUnchanged)
{
    EqTapState tap;
    tap.prepare(kRate, 4096, false);
    // Side would turn these equal channels into silence, so unchanged output shows that the mode
    // was not applied.
    tap.setPendingMode(ChannelMode::Side, 300, 4000);
    std::vector<float> in = stereoSine(440, 64);
    std::vector<float> out = in;
    tap.render(out.data(), 2, 64);
    EXPECT_EQ(out, in);

    EqTapState bands;
    bands.prepare(kRate, 4096, true);
    bands.setPendingBands({{0, 80}});
    // 4096 × 17 = 69632 mono samples exceed the limit of 65536.
    std::vector<float> huge(static_cast<std::size_t>(4096) * 17, 0.5f);
    std::vector<float> copy = huge;
    bands.render(copy.data(), 1, static_cast<int>(copy.size()));
    EXPECT_EQ(copy, huge) << "more than the prepared frames × 16 samples";
}

// An output that holds audio it has already filtered learns of a change from the generation,
// and renders the held stretch again from a clean start: restart() clears the filter memory and
// the next render takes the latest parameters, so the stretch comes out as a first render would.
TEST(EqTapStateTest, ARestartRendersAStretchAgainAsAFirstRenderWould)
{
    EqTapState tap;
    tap.prepare(kRate, 4096, true);
    // Taken after prepare(), so the test depends on the step of one and not on the starting value.
    const std::uint64_t prepared = tap.generation();
    // 50 Hz lies inside the 0-80 band, so the filtered stretch keeps a strong signal to compare.
    std::vector<float> stretch = stereoSine(50, 4096);
    std::vector<float> first = stretch;
    renderAll(tap, first);
    EXPECT_TRUE(tap.isCurrent());

    tap.setPendingBands(QList<PlaybackBand>{PlaybackBand{0, 80}});
    EXPECT_EQ(tap.generation(), prepared + 1) << "each change counts";
    EXPECT_FALSE(tap.isCurrent()) << "the audio side has not taken it yet";
    std::vector<float> filtered = stretch;
    renderAll(tap, filtered);  // takes the band, with the memory of the first render cleared
    ASSERT_TRUE(tap.isCurrent());
    std::vector<float> carriedOn = stretch;
    renderAll(tap, carriedOn);  // the same band, with memory carried over from the last render
    // Carried-over memory has to change the result here, or the final comparison would prove
    // nothing about restart().
    ASSERT_NE(carriedOn, filtered);

    tap.restart();
    EXPECT_FALSE(tap.isCurrent());
    std::vector<float> again = stretch;
    renderAll(tap, again);
    EXPECT_TRUE(tap.isCurrent());
    EXPECT_EQ(again, filtered) << "a restarted render starts from clean filter memory";
}

}  // namespace
}  // namespace quelto::playback
