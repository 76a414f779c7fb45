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

// The key window is placed by the length the file states, the one the player's axis spans and
// the waveform is sliced by: the stream is read until both windows are full, and one that ends
// early keeps the windows moved back to its end. A length FFmpeg only guessed from the bit rate
// (or none) is checked against the stream: the first read goes to the end to learn its length,
// and a second read, which stops once the key window is full, follows when the guess put the
// window elsewhere.
TEST(TempoKeyAnalyzer, KeyWindowFollowsTheStatedLengthOrTheDecodedOne)
{
    struct Case {
        const char* name;
        double decoded;
        std::optional<double> stated;
        bool estimate;
        int readUntil;  // seconds the first read takes before the analyzer asks to stop
        bool readsAgain;
        double keyOffset;
    };
    const Case cases[] = {
        {"stated right", 300, 300.0, false, 165, false, 105},
        {"stated by the encoder with its padding", 300, 300.05, false, 166, false, 105.0175},
        {"stated too short", 300, 100.0, false, 105, false, 35},
        // A file cut short: the window the stated 300 s place at 105-165 s is moved back to end
        // at the end of the 150 s that play (no second read).
        {"cut short", 150, 300.0, false, 150, false, 105},
        {"guessed right", 300, 300.0, true, 300, false, 105},
        {"guessed four times too long", 300, 1200.0, true, 300, true, 105},
        {"guessed too short", 300, 100.0, true, 300, true, 105},
        {"not stated", 300, std::nullopt, false, 300, true, 105},
        // Guessed 162 s in, the window was pulled back to end at the end: where the decoded
        // length puts it too.
        {"79 s guessed as 462.9 s", 79, 462.9, true, 79, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempoKeyAnalyzer analyzer;
        ASSERT_TRUE(analyzer.begin(StreamFormat{1000, 2, c.stated, c.estimate}));
        // Each second's samples hold its number, so the kept window tells where it lies.
        std::vector<float> block(2 * 1000);
        int second = 0;
        bool wantsMore = true;
        while (wantsMore && second < c.decoded) {
            std::fill(block.begin(), block.end(), float(second));
            wantsMore = analyzer.process(block.data(), 1000);
            ++second;
        }
        EXPECT_EQ(second, c.readUntil);
        if (wantsMore) {
            EXPECT_EQ(analyzer.readAgain(std::uint64_t(c.decoded * 1000)), c.readsAgain);
        }
        EXPECT_NEAR(analyzer.keyOffsetSeconds(), c.keyOffset, 1e-9);
        if (c.readsAgain) {
            second = 0;
            do {
                std::fill(block.begin(), block.end(), float(second));
                ++second;
                ASSERT_LE(second, c.decoded);
            } while (analyzer.process(block.data(), 1000));
            EXPECT_EQ(second, c.keyOffset + 60) << "the second read stops with the key window";
        }
        analyzer.finish();
        EXPECT_EQ(analyzer.windowsComplete(), c.decoded >= c.keyOffset + 60 && c.decoded >= 105);
        EXPECT_TRUE(analyzer.result().has_value());
    }
}

// A track in C major that turns to F# major at 135 s: the key comes from 70-130 s, where the
// decoded length of 200 s puts the window, whatever length FFmpeg guessed.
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
    for (const std::optional<double> guessed : {std::optional<double>(800.0),
                                                std::optional<double>(50.0),
                                                std::optional<double>()}) {
        SCOPED_TRACE(guessed.value_or(-1));
        EXPECT_EQ(detectTempoKey(track, StreamFormat{rate, 1, guessed, true}), truthful);
    }
    // The same audio cut off at 200 s of a stated 800: the window the stated length places at
    // 280-340 s is moved back to the last minute that plays, in F# major.
    const auto cutOff = detectTempoKey(track, StreamFormat{rate, 1, 800.0});
    ASSERT_TRUE(cutOff.has_value());
    EXPECT_EQ(cutOff->musicalKey, "F#maj");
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
