/*
 * Checks how SpectrumAnalyzer turns audio into shares of power: three wide ranges and ten
 * octave-like bands. The SpectrumBins tests look only at the bin plan for a sample rate, which
 * fixes the bins of each range and the weight of each bin. The others feed generated samples
 * through an analyzer and compare shares or window counts with values known from the signal.
 * Shares are parts of a whole that add up to 1, so input without a full window or without power
 * has no result rather than zeros.
 */
#include "analysis/spectrum_analyzer.h"

#include <numeric>

#include <gtest/gtest.h>

#include "support/analyzer_feed.h"

namespace quelto::analysis {
namespace {

using Range = SpectrumAnalyzer::BinRange;

// Uses a fresh analyzer for each call, so no samples or windows carry over between signals. The
// result is empty when the signal fills no window or has no power.
std::optional<BandResult> spectrumOf(const test::Samples& samples, int rate = 44100,
                                     int channels = 1, std::size_t blockFrames = 4096)
{
    SpectrumAnalyzer analyzer;
    test::feedAnalyzer(analyzer, samples, rate, channels, std::nullopt, blockFrames);
    return analyzer.result();
}

TEST(SpectrumBins, At44100)
{
    // A bin is 44100 / 4096 = 10.77 Hz wide. Ranges are half-open: low ends at 23, where mid
    // starts. Band edges are widened to whole bins, 40 Hz (bin 3.7) ending band 0 at 4 and
    // starting band 1 at 3.
    const auto plan = SpectrumAnalyzer::binPlan(44100);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->low, (Range{1, 23}));
    EXPECT_EQ(plan->mid, (Range{23, 371}));
    EXPECT_EQ(plan->high, (Range{371, 1858}));
    EXPECT_EQ(plan->bands[0], (Range{1, 4}));
    EXPECT_EQ(plan->bands[1], (Range{3, 8}));  // bin 3 (32.3 Hz) is in bands 1 and 2
    EXPECT_EQ(plan->bands[9], (Range{928, 1858}));
    EXPECT_NEAR(plan->weights[1], 0.00114, 0.00001);
    EXPECT_EQ(plan->weights[0], 0.0);
    // 1 kHz is bin 92.88: weights pass 1 there, and rise 4.5 dB an octave.
    EXPECT_LT(plan->weights[92], 1.0);
    EXPECT_GT(plan->weights[93], 1.0);
    EXPECT_NEAR(plan->weights[186] / plan->weights[93], std::pow(10.0, 0.45), 1e-9);
}

// Low rates push the top bands and ranges past bin 2047; they must stay inside 1..2047.
TEST(SpectrumBins, StayInsideTheUsableBinsAtAnyRate)
{
    for (double rate :
         {1.0, 4000.0, 7996.0, 8000.0, 9995.0, 11025.0, 19990.0, 22050.0, 96000.0, 384000.0}) {
        SCOPED_TRACE(rate);
        const auto plan = SpectrumAnalyzer::binPlan(rate);
        ASSERT_TRUE(plan);
        std::vector<Range> ranges{plan->low, plan->mid, plan->high};
        ranges.insert(ranges.end(), plan->bands.begin(), plan->bands.end());
        for (const Range& r : ranges) {
            EXPECT_GE(r.start, 1u);
            // Equality is allowed: a range wholly above the usable bins becomes empty. At 384 kHz
            // the other end matters, as 20 Hz is bin 0.2 and must be raised to 1.
            EXPECT_LE(r.start, r.end);
            EXPECT_LE(r.end, SpectrumAnalyzer::kBins);
        }
    }
    EXPECT_FALSE(SpectrumAnalyzer::binPlan(0));
    EXPECT_FALSE(SpectrumAnalyzer::binPlan(-44100));
    // NaN compares false with everything, so a plain test for rate <= 0 would let it through.
    EXPECT_FALSE(SpectrumAnalyzer::binPlan(std::nan("")));
}

TEST(SpectrumAnalyzer, OneKilohertzSineLandsInItsBand)
{
    const auto result = spectrumOf(test::sine(1000, 44100, 44100 * 3));
    ASSERT_TRUE(result);
    const auto peak = std::max_element(result->spectrum.begin(), result->spectrum.end());
    EXPECT_EQ(peak - result->spectrum.begin(), 5);  // 630-1250 Hz
    EXPECT_GT(*peak, 0.95);
    EXPECT_GT(result->mid, 0.99);
    EXPECT_NEAR(result->low + result->mid + result->high, 1.0, 1e-12);
    EXPECT_NEAR(std::accumulate(result->spectrum.begin(), result->spectrum.end(), 0.0), 1.0, 1e-12);
}

TEST(SpectrumAnalyzer, FramesNeedFullWindowsWithHalfOverlap)
{
    struct Case {
        std::size_t frames;
        std::uint64_t windows;
    };
    // Windows are 4096 frames and start 2048 apart: 10240 frames give (10240 - 4096) / 2048 + 1 =
    // 4, while 6143 is one frame short of the second.
    for (const Case c :
         {Case{4095, 0}, Case{4096, 1}, Case{6143, 1}, Case{6144, 2}, Case{10240, 4}}) {
        SCOPED_TRACE(c.frames);
        SpectrumAnalyzer analyzer;
        test::feedAnalyzer(analyzer, test::whiteNoise(c.frames), 44100, 1);
        EXPECT_EQ(analyzer.frameCount(), c.windows);
        EXPECT_EQ(analyzer.result().has_value(), c.windows > 0);
    }
}

TEST(SpectrumAnalyzer, NoPowerMeansNoData)
{
    EXPECT_FALSE(spectrumOf(test::Samples(44100, 0)));
    // The mean of two channels that cancel is silence.
    EXPECT_FALSE(spectrumOf(test::toChannels(test::whiteNoise(44100), 2, true), 44100, 2));
}

// Equal power per octave (pink) gains the tilt, 4.5 dB, from one octave band to the next;
// white noise doubles its power per octave on top of that.
TEST(SpectrumAnalyzer, NoiseSharesFollowTheTilt)
{
    struct Case {
        const char* name;
        test::Samples samples;
        double octaveRatio;
    };
    const double tilt = std::pow(10.0, 0.45);
    const std::size_t frames = 44100 * 20;
    for (const Case& c : {Case{"pink", test::pinkNoise(frames), tilt},
                          Case{"white", test::whiteNoise(frames), 2 * tilt}}) {
        SCOPED_TRACE(c.name);
        const auto result = spectrumOf(c.samples);
        ASSERT_TRUE(result);
        for (std::size_t b = 3; b < 8; ++b) {  // full octaves well inside the noise's range
            EXPECT_NEAR(result->spectrum[b + 1] / result->spectrum[b], c.octaveRatio,
                        0.1 * c.octaveRatio)
                << "band " << b;
        }
        EXPECT_GT(result->high, result->mid);
        EXPECT_GT(result->mid, result->low);
    }
}

TEST(SpectrumAnalyzer, ResultDoesNotDependOnBlockSize)
{
    const test::Samples stereo = test::toChannels(test::pinkNoise(50000), 2);
    const auto a = spectrumOf(stereo, 48000, 2, 4096);
    const auto b = spectrumOf(stereo, 48000, 2, 1000);
    // Two empty results would also compare equal, so one must be known to hold data.
    ASSERT_TRUE(a);
    EXPECT_EQ(a, b);
}

TEST(SpectrumAnalyzer, CancelLeavesNoResult)
{
    SpectrumAnalyzer analyzer;
    ASSERT_TRUE(analyzer.begin({44100, 1, std::nullopt}));
    std::vector<float> block(8192, 0.25f);
    analyzer.process(block.data(), block.size());
    analyzer.cancel();
    EXPECT_FALSE(analyzer.result());
}

}  // namespace
}  // namespace quelto::analysis
