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

TEST(WaveformAnalyzer, SlicesBeyondTheDecodedAudioAreZero)
{
    // Declares 2 s, holds 1 s of full-scale square wave.
    test::Samples square(8000);
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = i % 2 == 0 ? 32767 : -32767;
    }
    const auto peaks = peaksOf(square, 8000, 1, 2.0);
    ASSERT_EQ(peaks.size(), 1000u);
    EXPECT_EQ(std::vector<std::uint8_t>(peaks.begin(), peaks.begin() + 500),
              std::vector<std::uint8_t>(500, 255));
    EXPECT_EQ(std::vector<std::uint8_t>(peaks.begin() + 500, peaks.end()),
              std::vector<std::uint8_t>(500, 0));
}

TEST(WaveformAnalyzer, FewerFramesThanSlicesGiveOneBytePerFrame)
{
    const test::Samples frames{32767, 0, 16384, -32768};
    WaveformAnalyzer analyzer(1000);
    ASSERT_TRUE(test::feedAnalyzer(analyzer, frames, 44100, 1, 4.0 / 44100));
    EXPECT_EQ(analyzer.framesPerPeak(), 1u);
    std::vector<std::uint8_t> expected(1000, 0);
    expected[0] = 255;
    expected[2] = 127;
    expected[3] = 255;
    EXPECT_EQ(analyzer.peaks(), expected);
}

TEST(WaveformAnalyzer, StopsWantingDataOnceTheSlicesAreFull)
{
    WaveformAnalyzer analyzer(10);
    ASSERT_TRUE(analyzer.begin({100, 1, 1.0}));  // 10 frames a slice
    std::vector<float> block(95, 0.5f);
    EXPECT_TRUE(analyzer.process(block.data(), block.size()));
    EXPECT_FALSE(analyzer.process(block.data(), block.size()));
    analyzer.finish();
    EXPECT_EQ(analyzer.peaks(), std::vector<std::uint8_t>(10, 127));
}

TEST(WaveformAnalyzer, UnknownLengthIsDeclined)
{
    WaveformAnalyzer analyzer(1000);
    EXPECT_FALSE(analyzer.begin({44100, 2, std::nullopt}));
    EXPECT_FALSE(analyzer.begin({44100, 2, std::numeric_limits<double>::infinity()}));
    EXPECT_FALSE(analyzer.begin({0, 2, 10.0}));
    EXPECT_FALSE(analyzer.peaks());
}

}  // namespace
}  // namespace quelto::analysis
