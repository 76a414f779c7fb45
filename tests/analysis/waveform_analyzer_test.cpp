#include "analysis/waveform_analyzer.h"

#include <gtest/gtest.h>

#include "support/analyzer_feed.h"

namespace quelto::analysis {
namespace {

std::vector<std::uint8_t> peaksOf(const test::Samples& samples, int rate, int channels,
                                  double durationSeconds, int count = 1000)
{
    WaveformAnalyzer analyzer(count);
    EXPECT_TRUE(test::feedAnalyzer(analyzer, samples, rate, channels, durationSeconds));
    return analyzer.peaks().value_or(std::vector<std::uint8_t>{});
}

TEST(WaveformAnalyzer, PeakBytes)
{
    struct Case {
        std::int32_t level;
        std::uint8_t byte;
    };
    for (const Case c : {Case{0, 0}, Case{128, 0}, Case{129, 1}, Case{20000, 155}, Case{32766, 254},
                         Case{32767, 255}}) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(WaveformAnalyzer::peakByte(c.level), c.byte);
    }
}

TEST(WaveformAnalyzer, FrameLevelAveragesAbsoluteValues)
{
    const std::int16_t opposite[] = {20000, -20000};
    EXPECT_EQ(WaveformAnalyzer::frameLevel(opposite, 2), 20000);
    const std::int16_t lowest[] = {-32768};
    EXPECT_EQ(WaveformAnalyzer::frameLevel(lowest, 1), 32767);
    const std::int16_t odd[] = {3, -4};
    EXPECT_EQ(WaveformAnalyzer::frameLevel(odd, 2), 3);
}

TEST(WaveformAnalyzer, TenSecondsGiveAThousandFullSlices)
{
    test::Samples square(441000);
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = (i / 50) % 2 == 0 ? 32767 : -32768;
    }
    WaveformAnalyzer analyzer(1000);
    ASSERT_TRUE(test::feedAnalyzer(analyzer, square, 44100, 1, 10.0));
    EXPECT_EQ(analyzer.framesPerPeak(), 441u);
    ASSERT_TRUE(analyzer.peaks());
    EXPECT_EQ(*analyzer.peaks(), std::vector<std::uint8_t>(1000, 255));
}

TEST(WaveformAnalyzer, FadeInRises)
{
    const int rate = 8000;
    test::Samples tone = test::sine(200, rate, rate * 5, 32000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(tone[i] * static_cast<double>(i) /
                                            static_cast<double>(tone.size()));
    }
    const auto peaks = peaksOf(tone, rate, 1, 5.0);
    ASSERT_EQ(peaks.size(), 1000u);
    EXPECT_LE(peaks.front(), 2);
    EXPECT_GE(peaks.back(), 240);
    for (std::size_t i = 10; i < peaks.size(); i += 10) {
        EXPECT_GE(peaks[i], peaks[i - 10]) << "slice " << i;
    }
}

// Slices are slices of the stream as decoded, whatever length the container states.
TEST(WaveformAnalyzer, SlicesFollowTheDecodedLength)
{
    // 1 s at 8000 Hz: full scale, then half scale from 0.6 s on.
    test::Samples square(8000);
    for (std::size_t i = 0; i < square.size(); ++i) {
        const std::int16_t level = i < 4800 ? 32767 : 16384;
        square[i] = i % 2 == 0 ? level : static_cast<std::int16_t>(-level);
    }
    std::vector<std::uint8_t> expected(1000, 255);
    std::fill(expected.begin() + 600, expected.end(), std::uint8_t(127));

    struct Case {
        const char* name;
        std::optional<double> stated;
    };
    const Case cases[] = {
        {"stated right", 1.0},
        {"stated twice as long (a file cut short)", 2.0},
        {"stated five times as long (a guess from the bit rate)", 5.0},
        {"stated half as long", 0.5},
        {"stated as nothing", 0.0},
        {"not stated", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveformAnalyzer analyzer(1000);
        ASSERT_TRUE(test::feedAnalyzer(analyzer, square, 8000, 1, c.stated));
        EXPECT_EQ(analyzer.framesPerPeak(), 8u);
        EXPECT_EQ(analyzer.peaks(), expected);
    }
}

// A stated length that misses the decoded one by less than a slice (an encoder's delay and
// padding) keeps its own slices: the stream is read once and the peaks are today's.
TEST(WaveformAnalyzer, StatedLengthWithinASliceIsKept)
{
    // 1000 frames at 100 Hz, stated as 10.5 s: 105 frames a slice, where the decoded length
    // would give 100. Frames 905 to 944 are loud: the stated slices put them in slice 8, the
    // decoded ones in slice 9.
    std::vector<float> stream(1000, 0.5f);
    std::fill(stream.begin() + 905, stream.begin() + 945, 1.0f);
    WaveformAnalyzer analyzer(10);
    ASSERT_TRUE(analyzer.begin({100, 1, 10.5}));
    for (std::size_t at = 0; at < stream.size(); at += 100) {
        ASSERT_TRUE(analyzer.process(stream.data() + at, 100));
    }
    EXPECT_FALSE(analyzer.readAgain(1000));
    analyzer.finish();
    EXPECT_EQ(analyzer.framesPerPeak(), 105u);
    std::vector<std::uint8_t> expected(10, 127);
    expected[8] = 255;
    EXPECT_EQ(analyzer.peaks(), expected);
}

// The first read goes to the end of the stream to learn its length; a second read stops once
// the slices are full.
TEST(WaveformAnalyzer, ReadsToTheEndThenStopsOnceTheSlicesAreFull)
{
    WaveformAnalyzer analyzer(10);
    ASSERT_TRUE(analyzer.begin({100, 1, 1.0}));  // 10 frames a slice, as stated
    std::vector<float> block(95, 0.5f);
    EXPECT_TRUE(analyzer.process(block.data(), block.size()));
    EXPECT_TRUE(analyzer.process(block.data(), block.size()));
    EXPECT_TRUE(analyzer.readAgain(190));
    EXPECT_EQ(analyzer.framesPerPeak(), 19u);
    EXPECT_TRUE(analyzer.process(block.data(), block.size()));
    EXPECT_FALSE(analyzer.process(block.data(), block.size()));
    analyzer.finish();
    EXPECT_EQ(analyzer.peaks(), std::vector<std::uint8_t>(10, 127));
}

TEST(WaveformAnalyzer, UnknownLengthIsLearntFromTheStream)
{
    test::Samples tone(4000, 16384);
    for (const double stated : {std::numeric_limits<double>::infinity(), -1.0,
                                std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(stated);
        WaveformAnalyzer analyzer(1000);
        ASSERT_TRUE(test::feedAnalyzer(analyzer, tone, 8000, 1, stated));
        EXPECT_EQ(analyzer.framesPerPeak(), 4u);
        EXPECT_EQ(analyzer.peaks(), std::vector<std::uint8_t>(1000, 127));
    }

    // A read that broke off never told the length: no peaks, rather than a guess.
    WaveformAnalyzer brokenOff(1000);
    ASSERT_TRUE(brokenOff.begin({8000, 1, std::nullopt}));
    const std::vector<float> block(4000, 0.5f);
    EXPECT_TRUE(brokenOff.process(block.data(), block.size()));
    brokenOff.finish();
    EXPECT_FALSE(brokenOff.peaks());

    // An empty stream is silence.
    WaveformAnalyzer empty(1000);
    ASSERT_TRUE(test::feedAnalyzer(empty, {}, 8000, 1));
    EXPECT_EQ(empty.peaks(), std::vector<std::uint8_t>(1000, 0));

    WaveformAnalyzer noRate(1000);
    EXPECT_FALSE(noRate.begin({0, 2, 10.0}));
    EXPECT_FALSE(noRate.peaks());
}

}  // namespace
}  // namespace quelto::analysis
