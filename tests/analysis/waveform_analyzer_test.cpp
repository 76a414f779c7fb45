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

// Slices are slices of the length the file states: the length the library stores and the
// player's axis spans, so a stream that ends early ends in zeros where its audio ends. A length
// that is only FFmpeg's guess from the bit rate, or none, gives way to the decoded length.
TEST(WaveformAnalyzer, SlicesFollowTheStatedLengthAndAGuessGivesWayToTheDecodedOne)
{
    // 1 s at 8000 Hz: full scale, then half scale from 0.6 s on.
    test::Samples square(8000);
    for (std::size_t i = 0; i < square.size(); ++i) {
        const std::int16_t level = i < 4800 ? 32767 : 16384;
        square[i] = i % 2 == 0 ? level : static_cast<std::int16_t>(-level);
    }
    struct Case {
        const char* name;
        std::optional<double> stated;
        bool estimate;
        std::uint64_t framesPerPeak;
        std::size_t loudSlices;     // 255 up to here
        std::size_t soundingSlices; // 127 up to here, then 0
    };
    const Case cases[] = {
        {"stated right", 1.0, false, 8, 600, 1000},
        {"stated twice as long (a file cut short)", 2.0, false, 16, 300, 500},
        {"stated half as long", 0.5, false, 4, 1000, 1000},
        {"guessed right", 1.0, true, 8, 600, 1000},
        {"guessed five times too long", 5.0, true, 8, 600, 1000},
        {"guessed half as long", 0.5, true, 8, 600, 1000},
        {"stated as nothing", 0.0, false, 8, 600, 1000},
        {"not stated", std::nullopt, false, 8, 600, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveformAnalyzer analyzer(1000);
        ASSERT_TRUE(test::feedAnalyzer(analyzer, square, {8000, 1, c.stated, c.estimate}));
        EXPECT_EQ(analyzer.framesPerPeak(), c.framesPerPeak);
        std::vector<std::uint8_t> expected(1000, 0);
        std::fill(expected.begin(), expected.begin() + std::ptrdiff_t(c.soundingSlices), 127);
        std::fill(expected.begin(), expected.begin() + std::ptrdiff_t(c.loudSlices), 255);
        EXPECT_EQ(analyzer.peaks(), expected);
    }
}

// A stated length is read once, and only until the slices are full; a stream that ends before
// it asks for no second read and leaves the slices past its end at 0.
TEST(WaveformAnalyzer, AStatedLengthIsReadOnce)
{
    const std::vector<float> block(95, 0.5f);
    WaveformAnalyzer whole(10);
    ASSERT_TRUE(whole.begin({100, 1, 1.0}));  // 10 frames a slice
    EXPECT_TRUE(whole.process(block.data(), block.size()));
    EXPECT_FALSE(whole.process(block.data(), block.size())) << "the slices are full";
    whole.finish();
    EXPECT_EQ(whole.peaks(), std::vector<std::uint8_t>(10, 127));

    WaveformAnalyzer cut(10);
    ASSERT_TRUE(cut.begin({100, 1, 3.0}));  // 30 frames a slice; the stream holds 95
    EXPECT_TRUE(cut.process(block.data(), block.size()));
    EXPECT_FALSE(cut.readAgain(95));
    cut.finish();
    std::vector<std::uint8_t> expected(10, 0);
    std::fill_n(expected.begin(), 4, std::uint8_t(127));  // three full slices and a part
    EXPECT_EQ(cut.peaks(), expected);
}

// A guessed length that misses the decoded one by less than a slice (a guess that was right
// but for an encoder's delay and padding) keeps its own slices: the stream is read once.
TEST(WaveformAnalyzer, AGuessWithinASliceIsKept)
{
    // 1000 frames at 100 Hz, guessed as 10.5 s: 105 frames a slice, where the decoded length
    // would give 100. Frames 905 to 944 are loud: the guessed slices put them in slice 8, the
    // decoded ones in slice 9.
    std::vector<float> stream(1000, 0.5f);
    std::fill(stream.begin() + 905, stream.begin() + 945, 1.0f);
    WaveformAnalyzer analyzer(10);
    ASSERT_TRUE(analyzer.begin({100, 1, 10.5, true}));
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

// Under a guessed length the first read goes to the end of the stream to learn its length; a
// second read stops once the slices are full.
TEST(WaveformAnalyzer, AGuessIsReadToTheEndThenAgainUntilTheSlicesAreFull)
{
    WaveformAnalyzer analyzer(10);
    ASSERT_TRUE(analyzer.begin({100, 1, 1.0, true}));  // 10 frames a slice, as guessed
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
