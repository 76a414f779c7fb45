#include "analysis/tempo_key_analyzer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "support/test_signals.h"

namespace quelto::analysis {
namespace {

using tempo_key::keyWindowOffset;

// Feeds a stream whose samples are their own frame index, in uneven blocks, and returns what
// the window kept.
std::vector<float> windowOf(std::uint64_t streamFrames, std::uint64_t offset, std::uint64_t length)
{
    std::vector<float> stream(streamFrames);
    std::iota(stream.begin(), stream.end(), 0.0f);
    StreamWindow window(offset, length);
    for (std::size_t at = 0; at < stream.size(); at += 333) {
        window.push(stream.data() + at, std::min<std::size_t>(333, stream.size() - at), 1);
    }
    return window.take();
}

TEST(TempoKeyWindows, PlacedByDurationAndMovedBackAtTheEnd)
{
    // At 100 frames per second, so frame numbers read as hundredths of a second.
    struct Case {
        const char* name;
        double duration;
        double offset, seconds;
        double firstSecond, lastSecond;  // what the window holds
    };
    const Case cases[] = {
        {"100 s: tempo window moved back to 10-100 s", 100, 15, 90, 10, 100},
        {"100 s: key window 35-95 s", 100, keyWindowOffset(100), 60, 35, 95},
        {"300 s: key window 105-165 s", 300, keyWindowOffset(300), 60, 105, 165},
        {"60 s: the tempo window is the whole file", 60, 15, 90, 0, 60},
        {"60 s: the key window is the whole file", 60, keyWindowOffset(60), 60, 0, 60},
        {"200 s: tempo window 15-105 s", 200, 15, 90, 15, 105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto kept = windowOf(std::uint64_t(c.duration * 100), std::uint64_t(c.offset * 100),
                                   std::uint64_t(c.seconds * 100));
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(kept.front(), c.firstSecond * 100);
        EXPECT_EQ(kept.back(), c.lastSecond * 100 - 1);
        EXPECT_EQ(kept.size(), std::size_t((c.lastSecond - c.firstSecond) * 100));
    }
    EXPECT_DOUBLE_EQ(keyWindowOffset(0), 30);
    EXPECT_DOUBLE_EQ(keyWindowOffset(97), 32);
}

TEST(TempoKeyAnalyzer, StopsAskingOnceBothWindowsAreFull)
{
    struct Case {
        std::optional<double> duration;
        double stopsAfterSeconds;
    };
    // The key window of a 300 s track ends at 165 s; with no known duration it starts at 30 s
    // and the tempo window (15-105 s) ends last.
    const Case cases[] = {{300.0, 165}, {std::nullopt, 105}, {1000.0, 410}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopsAfterSeconds);
        TempoKeyAnalyzer analyzer;
        ASSERT_TRUE(analyzer.begin(StreamFormat{1000, 2, c.duration}));
        const std::vector<float> block(2 * 1000, 0.1f);
        int seconds = 0;
        while (analyzer.process(block.data(), 1000)) {
            ++seconds;
            ASSERT_LT(seconds, 2000);
        }
        EXPECT_EQ(seconds + 1, c.stopsAfterSeconds);
    }
}

TEST(TempoKeyAnalyzer, RejectsStreamsWithoutAudioOrTooShort)
{
    TempoKeyAnalyzer noChannels;
    EXPECT_FALSE(noChannels.begin(StreamFormat{44100, 0, 10.0}));
    EXPECT_EQ(noChannels.result(), fail(TempoKeyError::NoAudio));
    TempoKeyAnalyzer noRate;
    EXPECT_FALSE(noRate.begin(StreamFormat{0, 2, 10.0}));
    EXPECT_EQ(noRate.result(), fail(TempoKeyError::NoAudio));

    const int rate = 8000;
    const auto run = [rate](std::size_t frames) {
        std::vector<float> samples = test::clickTrack(120, 5, rate);
        samples.resize(frames);
        return detectTempoKey(samples, StreamFormat{rate, 1, double(frames) / rate});
    };
    EXPECT_EQ(run(0), fail(TempoKeyError::InsufficientAudio));
    EXPECT_EQ(run(4 * rate), fail(TempoKeyError::InsufficientAudio));
    EXPECT_TRUE(run(4 * rate + 1).has_value());
}

// A two-minute stereo "song": a 128 BPM beat over chords in A minor.
TEST(TempoKeyAnalyzer, FindsTempoAndKeyOfAStereoTrack)
{
    const int rate = 22050;
    const double seconds = 120;
    std::vector<float> music = test::chordProgression(
        {{57, 60, 64}, {62, 65, 69}, {64, 68, 71}, {57, 60, 64}}, seconds, rate, 0.9375);
    const std::vector<float> beat = test::clickTrack(128, seconds, rate);
    for (std::size_t i = 0; i < music.size(); ++i) {
        music[i] += 0.3f * beat[i];
    }
    const std::vector<float> silent(music.size(), 0.0f);

    const auto result =
        detectTempoKey(test::interleave({music, music}), StreamFormat{rate, 2, seconds});
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(result->bpm);
    EXPECT_NEAR(*result->bpm, 128, 1.0);
    EXPECT_GT(result->bpmConfidence, 0);
    EXPECT_EQ(result->musicalKey, "Amin");

    // Only the first channel counts: silent on the left means no tempo and no key, whatever
    // plays on the right.
    const auto leftSilent =
        detectTempoKey(test::interleave({silent, music}), StreamFormat{rate, 2, seconds});
    ASSERT_TRUE(leftSilent.has_value());
    EXPECT_EQ(*leftSilent, TempoKeyResult{});
}

}  // namespace
}  // namespace quelto::analysis
