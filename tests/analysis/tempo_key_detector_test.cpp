/*
 * Tests the tempo and key detection functions directly on mono samples, without windows or
 * streams. Tempo goes from an onset envelope through its autocorrelation, a table of strength by
 * lag, to a raw peak that is then folded by octaves to the likelier tempo. Key goes from a chroma
 * vector of twelve pitch classes to the best match among rotated key profiles. The end-to-end
 * tests use synthetic clicks and chords whose answer is known, and the others pin the lag range,
 * folding, chroma and profile steps one at a time.
 */
#include "analysis/tempo_key_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "support/test_signals.h"

namespace quelto::analysis {
namespace {

using namespace tempo_key;
using test::chordProgression;
using test::clickTrack;

// What a table gives for a tempo it has no lag for.
constexpr double kNegInf = -std::numeric_limits<double>::infinity();

TEST(TempoDetector, ClickTracksGiveTheirTempo)
{
    struct Case {
        double bpm;
        int rate;
    };
    const Case cases[] = {{120, 44100}, {128, 44100}, {174, 44100}, {90, 48000}, {140, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm);
        const std::vector<float> samples = clickTrack(c.bpm, 60, c.rate);
        const TempoEstimate estimate = estimateTempo(samples, c.rate);
        ASSERT_TRUE(estimate.bpm.has_value());
        EXPECT_NEAR(*estimate.bpm, c.bpm, 1.0);
        EXPECT_GT(estimate.confidence, 0.0);
        ASSERT_TRUE(estimate.rawBpm.has_value());
        // The raw peak may sit an octave away; folding brings it back.
        const double ratio = *estimate.rawBpm / c.bpm;
        // The tolerance scales with the octave, so each branch allows the same 1 % error: 0.02
        // around 2 and 0.005 around 0.5.
        EXPECT_TRUE(std::abs(ratio - 1) < 0.01 || std::abs(ratio - 2) < 0.02 ||
                    std::abs(ratio - 0.5) < 0.005)
            << *estimate.rawBpm;
    }
}

// Music sampled at 8 kHz: 5 to 15 envelope lags span 60-200 BPM, so every lag may lie near the
// peak or its double and no rival is left (confidence 0). The peak is a tempo all the same,
// within what 64 ms lags can tell apart; silence at that rate still gives none.
TEST(TempoDetector, MusicSampledAt8kHzGetsItsTempo)
{
    // With 512 samples to a lag, whole lags lie far apart at this rate: 5 and 6 are 187.5 and
    // 156.25 BPM, with 174 between them. Hence the wider tolerance of 4 BPM below.
    constexpr int kRate = 8000;
    for (const double bpm : {90.0, 120.0, 128.0, 140.0, 160.0, 174.0}) {
        SCOPED_TRACE(bpm);
        // Beats over a sustained chord.
        std::vector<float> samples = clickTrack(bpm, 90, kRate);
        const std::vector<float> pad = chordProgression({{57, 61, 64}}, 90, kRate);
        for (std::size_t i = 0; i < samples.size() && i < pad.size(); ++i) {
            samples[i] += 0.3f * pad[i];
        }
        const TempoEstimate estimate = estimateTempo(samples, kRate);
        ASSERT_TRUE(estimate.bpm.has_value());
        EXPECT_NEAR(*estimate.bpm, bpm, 4.0);
    }
    const TempoEstimate silent = estimateTempo(std::vector<float>(std::size_t(90 * kRate), 0.0f), kRate);
    EXPECT_FALSE(silent.bpm);
    EXPECT_EQ(silent.confidence, 0);
}

TEST(TempoDetector, HintPicksTheOctave)
{
    const std::vector<float> samples = clickTrack(140, 60, 44100);
    // The candidates 70 and 140 are 2 and 68 away from the hint, so the lower octave wins,
    // although without a hint 140 is preferred to 70 at equal strength.
    const TempoEstimate estimate = estimateTempo(samples, 44100, 72.0);
    ASSERT_TRUE(estimate.bpm);
    EXPECT_NEAR(*estimate.bpm, 70, 0.5);
}

TEST(TempoDetector, SilenceAndShortInputGiveNoTempo)
{
    const std::vector<float> silence(std::size_t(90 * 44100), 0.0f);
    // About 16384 samples last 0.37 s, less than one 120 BPM beat of 0.5 s, so no period can show.
    const std::vector<float> tooShort = clickTrack(120, 16384.0 / 44100, 44100);
    for (const auto* samples : {&silence, &tooShort}) {
        const TempoEstimate estimate = estimateTempo(*samples, 44100);
        EXPECT_FALSE(estimate.bpm);
        EXPECT_FALSE(estimate.rawBpm);
        EXPECT_EQ(estimate.confidence, 0);
    }
}

TEST(TempoDetector, LagRangeCovers60To200Bpm)
{
    const std::vector<float> envelope(1000, 0.0f);
    // The envelope has 44100 / 512 = 86.13 values a second, so 200 and 60 BPM are lags 25.84 and
    // 86.13. They are taken inwards, to 26 and 86, which keeps every lag within 60-200 BPM.
    const auto acf = onsetAutocorrelation(envelope, 44100);
    ASSERT_TRUE(acf);
    EXPECT_EQ(acf->minLag, 26);
    EXPECT_EQ(acf->maxLag, 86);
    EXPECT_NEAR(60 * acf->framesPerSecond / acf->minLag, 198.8, 0.05);
    // An envelope shorter than the 60 BPM lag narrows the range, then leaves too few lags.
    EXPECT_EQ(onsetAutocorrelation(std::vector<float>(50, 0.0f), 44100)->maxLag, 49);
    // 29 values end the range at lag 28, and the three lags 26 to 28 are too few.
    EXPECT_FALSE(onsetAutocorrelation(std::vector<float>(29, 0.0f), 44100));
}

// A table of lags 26...86 at 44.1 kHz holding `base` everywhere except at chosen tempos.
Autocorrelation table(float base, std::initializer_list<std::pair<double, float>> atTempo)
{
    Autocorrelation acf;
    acf.framesPerSecond = 44100.0 / 512;
    acf.minLag = 26;
    acf.maxLag = 86;
    // One value for each lag, both ends included: 86 - 26 + 1 = 61.
    acf.acf.assign(61, base);
    for (const auto& [bpm, value] : atTempo) {
        // 120 BPM is lag 43.07, stored for lag 43 at index 17; 60 BPM is lag 86, the last index,
        // 60. A tempo passed here must round to a lag in 26...86, or the index falls outside the
        // vector.
        const int lag = int(std::round(acf.framesPerSecond * 60 / bpm));
        acf.acf[std::size_t(lag - acf.minLag)] = value;
    }
    return acf;
}

TEST(TempoDetector, FoldingRules)
{
    struct Case {
        const char* name;
        double raw;
        std::optional<double> hint;
        Autocorrelation acf;
        double expected;
    };
    // The cases without a hint agree with a score of table value times prior. At 120 against 60
    // BPM, 0.1 * 1.050 = 0.105 loses to 1.0 * 0.120, and with both values at -1 the small prior
    // gives the higher score, -0.120 against -1.050. A hint replaces scoring by distance: 150 is
    // 50 away from both 100 and 200, so the raw 100 stays.
    const Case cases[] = {
        {"equal positive peaks: 120 beats 60", 120, std::nullopt,
         table(0, {{120, 1.0f}, {60, 1.0f}}), 120},
        {"equal positive peaks: 140 beats 70", 70, std::nullopt,
         table(0, {{70, 1.0f}, {140, 1.0f}}), 140},
        {"equal negative peaks: the lower prior wins", 120, std::nullopt,
         table(0, {{120, -1.0f}, {60, -1.0f}}), 60},
        {"a clearly stronger half tempo wins despite its prior", 120, std::nullopt,
         table(0, {{120, 0.1f}, {60, 1.0f}}), 60},
        {"hint picks the nearest candidate", 70, 140.0, table(0, {}), 140},
        {"hint on equal distance keeps the earlier candidate", 100, 150.0, table(0, {}), 100},
        {"a hint of 0 counts as none", 70, 0.0, table(0, {{70, 1.0f}, {140, 1.0f}}), 140},
        {"130 has only 65 besides itself", 130, 250.0, table(0, {}), 130},
        {"scores equal: raw stays", 90, std::nullopt, table(0, {}), 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(foldTempo(c.raw, c.hint, c.acf), c.expected);
    }
    EXPECT_NEAR(tempoPrior(120), 1.050, 0.001);
    EXPECT_NEAR(tempoPrior(60), 0.120, 0.001);
    EXPECT_NEAR(tempoPrior(140), 0.892, 0.001);
    // 40 BPM needs lag 129, past the last one, 86. Minus infinity ranks below any stored value; 0
    // would beat the negative ones.
    EXPECT_EQ(table(0, {}).atTempo(40), kNegInf);
}

TEST(KeyDetector, ChordProgressionsGiveTheirKey)
{
    struct Case {
        const char* key;
        std::vector<std::vector<int>> chords;  // MIDI notes
    };
    // Relative keys such as C major and A minor share their natural notes, so the chords must tell
    // them apart: the E major chord in the Amin case brings G# (68), which C major lacks. In the
    // Gmaj case F# (66) speaks against C major and the C naturals against D major. Black keys are
    // named by their sharps.
    const Case cases[] = {
        {"Cmaj", {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {60, 64, 67}}},   // C F G C
        {"Amin", {{57, 60, 64}, {62, 65, 69}, {64, 68, 71}, {57, 60, 64}}},   // Am Dm E Am
        {"F#maj", {{66, 70, 73}, {71, 75, 78}, {73, 77, 80}, {66, 70, 73}}},  // F# B C# F#
        {"D#min", {{63, 66, 70}, {68, 71, 75}, {70, 74, 77}, {63, 66, 70}}},  // D#m G#m A# D#m
        {"Gmaj", {{55, 59, 62, 67}, {60, 64, 67}, {62, 66, 69, 72}, {55, 59, 62}}},  // G C D7 G
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::vector<float> samples = chordProgression(c.chords, 12, 44100);
        const KeyEstimate estimate = estimateKey(samples, 44100);
        ASSERT_TRUE(estimate.key);
        EXPECT_EQ(*estimate.key, c.key);
        EXPECT_GT(estimate.confidence, 0);
        EXPECT_LE(estimate.confidence, 1);
    }
}

TEST(KeyDetector, SilenceOrTooLittleAudioGivesNoKey)
{
    const std::vector<float> silence(44100 * 10, 0.0f);
    const std::vector<float> tooShort(8191, 0.5f);
    // Having no key is an ordinary estimate with an empty key and confidence exactly 0, so callers
    // must test the key before they read it.
    for (const auto* samples : {&silence, &tooShort}) {
        const KeyEstimate estimate = estimateKey(*samples, 44100);
        EXPECT_FALSE(estimate.key);
        EXPECT_EQ(estimate.confidence, 0);
    }
}

TEST(KeyDetector, ChromaPlacesATuneOnItsPitchClass)
{
    // A 440 Hz sine: A (index 9) dominates; its second harmonic vote lands on D (A = 3rd of D).
    std::vector<float> a440(44100 * 2);
    for (std::size_t i = 0; i < a440.size(); ++i) {
        a440[i] = float(0.5 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 44100));
    }
    const auto chroma = chromaVector(a440, 44100);
    const auto loudest = std::max_element(chroma.begin(), chroma.end()) - chroma.begin();
    EXPECT_EQ(loudest, 9);
    double norm = 0;
    for (double c : chroma) {
        norm += c * c;
    }
    // The vector is scaled to Euclidean length 1, so loudness and duration do not change its size.
    EXPECT_NEAR(norm, 1.0, 1e-9);
}

TEST(KeyDetector, ProfilesRotateToTheirTonic)
{
    const Profile dMajor = rotateProfile(kKrumhanslMajor, 2);
    // The tonic's weight moves from index 0 to the tonic's own pitch class, and the rest wrap
    // around: index 1 of D major takes entry (1 - 2 + 12) % 12 = 11.
    EXPECT_EQ(dMajor[2], 6.35);
    EXPECT_EQ(dMajor[1], kKrumhanslMajor[11]);
    EXPECT_DOUBLE_EQ(pearson(kTemperleyMinor, kTemperleyMinor), 1.0);
    // A constant vector has no variance, and the plain formula would divide 0 by 0. The defined
    // answer is 0, not NaN, which would spoil every later comparison.
    EXPECT_EQ(pearson(std::array<double, 12>{}, kTemperleyMinor), 0.0);
}

}  // namespace
}  // namespace quelto::analysis
