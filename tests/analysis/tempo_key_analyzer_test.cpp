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

// The key window is placed by the length of the stream as decoded: the first read goes to the
// end to learn it, and a second read, which stops once the key window is full, follows when
// the stated length put the window elsewhere.
TEST(TempoKeyAnalyzer, KeyWindowFollowsTheDecodedLength)
{
    struct Case {
        const char* name;
        double decoded;
        std::optional<double> stated;
        bool readsAgain;
        double keyOffset;
    };
    const Case cases[] = {
        {"stated right", 300, 300.0, false, 105},
        {"stated by the encoder with its padding", 300, 300.05, false, 105},
        {"stated four times too long", 300, 1200.0, true, 105},
        {"stated too short", 300, 100.0, true, 105},
        {"not stated", 300, std::nullopt, true, 105},
        // Stated 162 s in, the window was pulled back to end at the end: where the decoded
        // length puts it too.
        {"79 s stated as 462.9 s", 79, 462.9, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoKeyAnalyzer analyzer;
        ASSERT_TRUE(analyzer.begin(StreamFormat{1000, 2, c.stated}));
        const std::vector<float> block(2 * 1000, 0.1f);
        for (int second = 0; second < c.decoded; ++second) {
            ASSERT_TRUE(analyzer.process(block.data(), 1000)) << "asked to stop at " << second;
        }
        EXPECT_EQ(analyzer.readAgain(std::uint64_t(c.decoded * 1000)), c.readsAgain);
        EXPECT_DOUBLE_EQ(analyzer.keyOffsetSeconds(), c.keyOffset);
        EXPECT_DOUBLE_EQ(keyWindowOffset(c.decoded), c.keyOffset);
        if (c.readsAgain) {
            int seconds = 1;
            while (analyzer.process(block.data(), 1000)) {
                ++seconds;
                ASSERT_LT(seconds, c.decoded);
            }
            EXPECT_EQ(seconds, c.keyOffset + 60) << "the second read stops with the key window";
        }
        analyzer.finish();
        EXPECT_EQ(analyzer.windowsComplete(), c.decoded == 300);  // 79 s fill neither window
        EXPECT_TRUE(analyzer.result().has_value());
    }
}

// A track in C major that turns to F# major at 135 s: the key comes from 70-130 s, where the
// decoded length of 200 s puts the window, whatever length the container states.
TEST(TempoKeyAnalyzer, KeyComesFromWhereTheDecodedLengthPutsTheWindow)
{
    const int rate = 11025;
    std::vector<float> track =
        test::chordProgression({{60, 64, 67}, {65, 69, 72}, {67, 71, 74}}, 135, rate);
    const std::vector<float> turn =
        test::chordProgression({{66, 70, 73}, {71, 75, 78}, {61, 65, 68}}, 65, rate);
    track.insert(track.end(), turn.begin(), turn.end());

    const auto truthful = detectTempoKey(track, StreamFormat{rate, 1, 200.0});
    ASSERT_TRUE(truthful.has_value());
    EXPECT_EQ(truthful->musicalKey, "Cmaj");
    for (const std::optional<double> stated : {std::optional<double>(800.0),
                                               std::optional<double>(50.0),
                                               std::optional<double>()}) {
        SCOPED_TRACE(stated.value_or(-1));
        EXPECT_EQ(detectTempoKey(track, StreamFormat{rate, 1, stated}), truthful);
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
