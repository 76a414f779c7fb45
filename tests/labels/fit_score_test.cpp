/*
 * Checks how well a track fits a record label: how the stored strictness is read, how a label's
 * spectrum profile is built from its tracks, how the genre, tempo, loudness and spectrum parts are
 * scored, and how they combine into a total with a confidence. The tests go from the small parts
 * up to the whole score, so a wrong part should show before the totals that depend on it. Small
 * builders supply tracks, spectra and labels, and the total tests share one function that turns a
 * row of numbers into a scoring call. Tests share no mutable state and can run in any order.
 */
#include "labels/fit_score.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <limits>

#include "labels/label_profile.h"
#include "labels/scoring_strictness.h"
#include "platform/preferences.h"

namespace quelto::labels {
namespace {

using analysis::AnalysisStatus;
using S = ScoringStrictness;

// The status defaults to Completed because label tracks whose analysis failed are left out of the
// loudness peers; a test that needs such a track changes the status afterwards.
FitTrack track(const QString& id, std::optional<QString> label = std::nullopt)
{
    FitTrack t;
    t.id = id;
    t.label = std::move(label);
    t.analysisStatus = AnalysisStatus::Completed;
    return t;
}

// With every band equal, an assertion on one band speaks for all of them, whichever index it
// picks.
BandSpectrum flat(double value)
{
    BandSpectrum s;
    s.fill(value);
    return s;
}

// The id is derived from the name, so a test can predict it: "Apex" gives "L-Apex".
Label label(const QString& name)
{
    Label l;
    l.id = LabelId{QStringLiteral("L-") + name};
    l.name = name;
    return l;
}

// ---- strictness ----

TEST(ScoringStrictnessTest, StoredTextSelectsOnlyExactWords)
{
    // Matching is exact and case-sensitive, and anything else falls back to Balanced instead of
    // failing.
    struct Case {
        std::optional<QString> stored;
        S expected;
    } cases[] = {
        {std::nullopt, S::Balanced},
        {QStringLiteral("lenient"), S::Lenient},
        {QStringLiteral("strict"), S::Strict},
        {QStringLiteral("balanced"), S::Balanced},
        {QStringLiteral("Strict"), S::Balanced},
        {QStringLiteral("very strict"), S::Balanced},
        {QString(), S::Balanced},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<absent>")).toStdString());
        EXPECT_EQ(strictnessFromSetting(c.stored), c.expected);
    }
}

TEST(ScoringStrictnessTest, ReadsTheSettingEachTime)
{
    // Declared before the preferences so that it is destroyed after them; the settings path stays
    // valid for as long as they exist.
    QTemporaryDir dir;
    Preferences preferences(dir.filePath(QStringLiteral("settings.json")));
    EXPECT_EQ(currentStrictness(preferences), S::Balanced);
    preferences.setValue(kFitScoringStrictnessKey.toString(), QStringLiteral("strict"));
    EXPECT_EQ(currentStrictness(preferences), S::Strict);
    // A number under the key is treated like an unknown word, so the result drops from Strict back
    // to Balanced.
    preferences.setValue(kFitScoringStrictnessKey.toString(), 3);  // another kind of value
    EXPECT_EQ(currentStrictness(preferences), S::Balanced);
}

TEST(ScoringStrictnessTest, RawValuesAndTitlesRoundTrip)
{
    for (S s : kAllStrictness) {
        EXPECT_EQ(strictnessFromRawValue(strictnessRawValue(s)), s);
    }
    // Raw values are lower-case while titles are capitalised, so a title is not accepted as a raw
    // value. Unlike the settings reader, this conversion reports an unknown word as nullopt and
    // leaves the fallback to the caller.
    EXPECT_EQ(strictnessFromRawValue(u"Lenient"), std::nullopt);
    EXPECT_EQ(strictnessTitle(S::Lenient), QStringLiteral("Lenient"));
}

// ---- profile ----

TEST(LabelProfileTest, WorkedExampleSpreadOfFourValues)
{
    // The median is (0.12 + 0.14) / 2 = 0.13. The deviations are 0.03, 0.01, 0.01 and 0.17, so
    // their median (MAD) is 0.02, which scales to 0.02 * 1.4826 = 0.029652. Four of the eight
    // spectra needed for full weight give w = 0.5, and the balanced prior is 0.13 * 0.5 = 0.065.
    // The spread is 0.065 * 0.5 + 0.029652 * 0.5 = 0.047326. The outlier 0.30 hardly matters, as
    // medians are used throughout.
    const double band0[] = {0.10, 0.12, 0.14, 0.30};
    std::vector<FitTrack> tracks;
    SpectrumMap spectra;
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("T%1").arg(i);
        tracks.push_back(track(id, QStringLiteral("Apex")));
        BandSpectrum s = flat(0.1);
        s[0] = band0[i];
        spectra.insert(id, s);
    }
    const LabelProfile profile = buildLabelProfile(QStringLiteral("Apex"), tracks, spectra, S::Balanced);
    // Both fields are optional, so this has to stop the test before they are dereferenced below.
    ASSERT_TRUE(profile.median && profile.spread);
    EXPECT_EQ(profile.trackCount, 4);
    EXPECT_NEAR((*profile.median)[0], 0.13, 1e-12);
    EXPECT_NEAR((*profile.spread)[0], 0.047326, 1e-9);
}

TEST(LabelProfileTest, NothingToBuildFromGivesNoProfile)
{
    const std::vector<FitTrack> onLabel = {track(QStringLiteral("A"), QStringLiteral("Apex"))};
    // The only spectrum belongs to B, so a label holding just track A has a matching track but
    // nothing to measure.
    const SpectrumMap other{{QStringLiteral("B"), flat(0.1)}};
    struct Case {
        const char* name;
        std::vector<FitTrack> tracks;
        SpectrumMap spectra;
    } cases[] = {
        {"no tracks", {}, other},
        {"no matching track", {track(QStringLiteral("B"), QStringLiteral("Other"))}, other},
        {"empty map", onLabel, {}},
        {"matching track without spectrum", onLabel, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildLabelProfile(QStringLiteral("Apex"), c.tracks, c.spectra, S::Balanced),
                  LabelProfile{});
    }
}

TEST(LabelProfileTest, OneSpectrumSpreadFollowsThePrior)
{
    const std::vector<FitTrack> tracks = {track(QStringLiteral("A"), QStringLiteral("Apex"))};
    const SpectrumMap spectra{{QStringLiteral("A"), flat(0.2)}};
    // A single spectrum has no deviation from its own median, so only the prior is left, weighted
    // 1 - 1/8 = 0.875. The prior shares are 0.7, 0.5 and 0.3 of the median: 0.875 * 0.7 = 0.6125,
    // 0.875 * 0.5 = 0.4375 and 0.875 * 0.3 = 0.2625.
    const std::pair<S, double> cases[] = {{S::Lenient, 0.6125}, {S::Balanced, 0.4375}, {S::Strict, 0.2625}};
    for (const auto& [strictness, share] : cases) {
        const LabelProfile p = buildLabelProfile(QStringLiteral("Apex"), tracks, spectra, strictness);
        ASSERT_TRUE(p.spread);
        EXPECT_DOUBLE_EQ((*p.median)[3], 0.2);
        EXPECT_NEAR((*p.spread)[3], share * 0.2, 1e-12);
    }
}

TEST(LabelProfileTest, TwoSpectraGiveMeanAndHalfDistance)
{
    const std::vector<FitTrack> tracks = {track(QStringLiteral("A"), QStringLiteral("Apex")),
                                          track(QStringLiteral("B"), QStringLiteral("Apex"))};
    const SpectrumMap spectra{{QStringLiteral("A"), flat(0.1)}, {QStringLiteral("B"), flat(0.3)}};
    const LabelProfile p = buildLabelProfile(QStringLiteral("Apex"), tracks, spectra, S::Balanced);
    EXPECT_NEAR((*p.median)[0], 0.2, 1e-12);
    // w = 0.25: prior 0.2 * 0.5 * 0.75 plus MAD 0.1 * 1.4826 * 0.25.
    EXPECT_NEAR((*p.spread)[0], 0.075 + 0.1 * 1.4826 * 0.25, 1e-12);
}

TEST(LabelProfileTest, EightSpectraIgnoreTheStrictness)
{
    std::vector<FitTrack> tracks;
    SpectrumMap spectra;
    // Eight is the count at which the measured spread gets full weight (w = 8/8 = 1) and the
    // prior, the part that depends on strictness, drops out.
    for (int i = 0; i < 8; ++i) {
        const QString id = QStringLiteral("T%1").arg(i);
        tracks.push_back(track(id, QStringLiteral("Apex")));
        spectra.insert(id, flat(0.05 * (i + 1)));
    }
    const LabelProfile lenient = buildLabelProfile(QStringLiteral("Apex"), tracks, spectra, S::Lenient);
    const LabelProfile strict = buildLabelProfile(QStringLiteral("Apex"), tracks, spectra, S::Strict);
    EXPECT_EQ(lenient, strict);
    // Values 0.05..0.40: median 0.225, deviations 0.025..0.175, MAD 0.1.
    EXPECT_NEAR((*lenient.spread)[0], 0.1 * 1.4826, 1e-12);
}

TEST(LabelProfileTest, LabelTextMatchesAfterTrimmingAndCase)
{
    // A and B differ only in case and outer whitespace, so they count as one label. C shows that
    // the whole text must match, not just its beginning. D and E are the two tracks without a
    // usable label.
    const std::vector<FitTrack> tracks = {
        track(QStringLiteral("A"), QStringLiteral("  apex RECORDS\n")),
        track(QStringLiteral("B"), QStringLiteral("Apex Records")),
        track(QStringLiteral("C"), QStringLiteral("Apex")),
        track(QStringLiteral("D")),
        track(QStringLiteral("E"), QStringLiteral(" \t")),
    };
    SpectrumMap spectra;
    for (const FitTrack& t : tracks) {
        spectra.insert(t.id, flat(0.1));
    }
    EXPECT_EQ(buildLabelProfile(QStringLiteral("Apex Records"), tracks, spectra, S::Balanced).trackCount, 2);
    // A blank name stands for the tracks without a label or with a blank one.
    EXPECT_EQ(buildLabelProfile(QStringLiteral(" "), tracks, spectra, S::Balanced).trackCount, 2);
}

// ---- parts ----

TEST(FitPartsTest, Tempo)
{
    // The bpm is rounded to a whole number first. Inside the range scores 1.0, up to 2 outside it
    // scores 0.6, and further away scores 0.0. A missing, infinite or unrepresentably large bpm,
    // or an incomplete or reversed range, gives no part at all. The rows with the qint64 limits
    // guard against overflow when the range is widened by 2 or a distance is taken.
    struct Case {
        std::optional<double> bpm;
        std::optional<qint64> low, high;
        std::optional<double> expected;
    } cases[] = {
        {127.6, 120, 126, 0.6},  // rounds to 128, within 2
        {118, 120, 126, 0.6},
        {117.4, 120, 126, 0.0},
        {125.5, 120, 126, 1.0},  // rounds to 126
        {120, 120, 120, 1.0},
        {127.5, 120, 126, 0.6},  // halves away from zero: 128
        {128.5, 120, 126, 0.0},  // 129
        {std::nullopt, 120, 126, std::nullopt},
        {124, std::nullopt, 126, std::nullopt},
        {124, 126, 120, std::nullopt},  // high below low
        {std::numeric_limits<double>::infinity(), 120, 126, std::nullopt},
        {1e300, 120, 126, std::nullopt},
        {-5, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), 1.0},
        {3, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpm.value_or(-1));
        // Comparing the optionals keeps 0.0 apart from nullopt: a zero pulls the total down, while
        // an absent part is left out of the weighting.
        EXPECT_EQ(fit::tempoPart(c.bpm, c.low, c.high), c.expected);
    }
}

TEST(FitPartsTest, Loudness)
{
    // The score is full up to 0.5 LU and zero from 3 LU, with a straight line between: 1.75 gives
    // (3 - 1.75) / 2.5 = 0.5. The sign does not matter, so -2.0 gives (3 - 2) / 2.5 = 0.4.
    struct Case {
        double distance;
        double expected;
    } cases[] = {{0.0, 1.0}, {0.5, 1.0}, {1.75, 0.5}, {3.0, 0.0}, {3.01, 0.0}, {-2.0, 0.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(*fit::loudnessPart(-9.0 + c.distance, -9.0), c.expected, 1e-12);
    }
    EXPECT_EQ(fit::loudnessPart(std::nullopt, -9.0), std::nullopt);
    EXPECT_EQ(fit::loudnessPart(-9.0, std::nullopt), std::nullopt);
    // A NaN loudness counts as present and scores zero, unlike a missing value, which gives no
    // part.
    EXPECT_EQ(fit::loudnessPart(std::nan(""), -9.0), 0.0);
}

TEST(FitPartsTest, GenreComparesTheWholeTrackGenreWithTokens)
{
    // Only the label's text is split at commas. The track's "House, Techno" therefore stays one
    // string and misses the token "house". Text that is blank, or that leaves no tokens, gives no
    // part instead of a miss.
    struct Case {
        std::optional<QString> trackGenre, labelGenres;
        std::optional<double> expected;
    } cases[] = {
        {QStringLiteral("Tech House"), QStringLiteral("Techno, tech house"), 1.0},
        {QStringLiteral("House, Techno"), QStringLiteral("house"), 0.0},
        {QStringLiteral(" house\n"), QStringLiteral(",,HOUSE ,"), 1.0},
        {QStringLiteral("  "), QStringLiteral("house"), std::nullopt},
        {QStringLiteral("house"), QStringLiteral(" , "), std::nullopt},
        {std::nullopt, QStringLiteral("house"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackGenre.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(fit::genrePart(c.trackGenre, c.labelGenres), c.expected);
    }
    EXPECT_EQ(fit::genreTokens(QStringLiteral(" Deep House,\ntechno ,, ")),
              (QStringList{QStringLiteral("deep house"), QStringLiteral("techno")}));
}

TEST(FitPartsTest, ZeroSpreadUsesTheFloor)
{
    const BandSpectrum median = flat(0.1);
    // Dividing by a zero spread would give infinity or NaN, so a floor takes its place. Here the
    // divisor comes to 0.005: a distance of 0.01 counts as 2 spreads.
    const BandSpectrum spread = flat(0.0);
    BandSpectrum trackSpectrum = median;
    trackSpectrum[0] = 0.11;
    const std::vector<double> d = fit::bandDeviations(trackSpectrum, median, spread);
    ASSERT_EQ(d.size(), 10u);
    EXPECT_NEAR(d[0], 2.0, 1e-9);
    EXPECT_EQ(d[1], 0.0);
    // Up to the shortest list only.
    EXPECT_EQ(fit::bandDeviations(std::vector<double>{1, 2}, median, spread).size(), 2u);
}

// ---- whole scores ----

struct Totals {
    // Also becomes the last piece of the generated test's name, so rows need unique names made of
    // letters, digits and underscores.
    const char* name;
    int genre;             // 1 matches, 0 misses, -1 none
    std::optional<double> bpm;
    double lufsDistance;   // from the peers' mean; negative: no loudness part
    double bandDeviation;  // each band, in spreads; negative: no spectrum part
    int profileTracks;     // 0: no profile
    S strictness;
    double expected;
    FitConfidence confidence;
};

FitScore scoreOf(const Totals& c)
{
    // The scored track has no label of its own; everything about the label comes from the profile
    // and the peer mean built below.
    FitTrack t = track(QStringLiteral("X"));
    if (c.genre >= 0) {
        t.genre = c.genre == 1 ? QStringLiteral("House") : QStringLiteral("Polka");
    }
    t.bpm = c.bpm;
    Label l = label(QStringLiteral("Apex"));
    l.genres = QStringLiteral("house, techno");
    l.tempoLow = 120;
    l.tempoHigh = 126;
    std::optional<double> peers;
    if (c.lufsDistance >= 0) {
        // The track is placed below the peers' mean, so a distance of 1.75 gives -9.75 against
        // -8.0.
        t.lufsIntegrated = -8.0 - c.lufsDistance;
        peers = -8.0;
    }
    LabelProfile profile;
    if (c.profileTracks > 0) {
        // Only the count varies, and it sets the confidence. Median and spread are both 0.1, which
        // makes the band arithmetic below simple.
        profile = LabelProfile{flat(0.1), flat(0.1), c.profileTracks};
    }
    // With median and spread at 0.1, each band lies exactly bandDeviation spreads away: 1.5 gives
    // 0.25, and the rms over all bands is again 1.5. The call receives a pointer to this local, or
    // null when the spectrum part is to be absent.
    const BandSpectrum own = flat(0.1 + 0.1 * c.bandDeviation);
    return fit::computeWithProfile(t, l, profile, peers, c.bandDeviation >= 0 ? &own : nullptr,
                                   c.strictness);
}

class FitTotals : public testing::TestWithParam<Totals> {};

TEST_P(FitTotals, Total)
{
    const FitScore score = scoreOf(GetParam());
    EXPECT_NEAR(score.totalScore, GetParam().expected, 1e-9);
    EXPECT_EQ(score.confidence, GetParam().confidence);
}

// Genre weighs 15, tempo 20, and loudness and spectrum 65 together; absent parts leave the
// weighting. The first row gives 15 + 20 + 0.5 * 65 = 67.5, times 0.85 for thin under Balanced =
// 57.375. Tempo alone gives 60, not 12, times 0.65 for absent = 39. In the last two rows every
// part is perfect, so the total is the confidence factor itself: 0.80 for absent under Lenient,
// 0.75 for thin under Strict.
const Totals kTotals[] = {
    // Genre, tempo, loudness 1.75 LU off (0.5), spectrum rms 1.5 (0.5), five spectra: thin.
    {"worked_example", 1, 124, 1.75, 1.5, 5, S::Balanced, 57.375, FitConfidence::Thin},
    // Only the tempo part, 127.6 against 120-126: 0.6, no profile.
    {"tempo_only", -1, 127.6, -1, -1, 0, S::Balanced, 39.0, FitConfidence::Absent},
    // Genre misses, the rest perfect, robust: weighted 85, weakest 0 gives 0.55.
    {"genre_miss_robust", 0, 124, 0, 0, 8, S::Balanced, 46.75, FitConfidence::Robust},
    {"two_spectra_absent", 1, 124, 0, 0, 2, S::Lenient, 80.0, FitConfidence::Absent},
    {"three_spectra_thin", 1, 124, 0, 0, 3, S::Strict, 75.0, FitConfidence::Thin},
};
INSTANTIATE_TEST_SUITE_P(Examples, FitTotals, testing::ValuesIn(kTotals),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(FitScoreTest, NoPartPresentScoresZero)
{
    FitTrack t = track(QStringLiteral("X"));
    const FitScore score = fit::compute(t, label(QStringLiteral("Apex")), {}, {}, S::Balanced);
    EXPECT_EQ(score.totalScore, 0.0);
    // Only the spectrum score is optional. The other part scores are plain numbers that read 0
    // both for a miss and for an absent part, so they cannot tell the two apart.
    EXPECT_EQ(score.frequencyScore, std::nullopt);
    EXPECT_EQ(score.genreScore + score.tempoScore + score.lufsScore, 0.0);
    EXPECT_EQ(score.confidence, FitConfidence::Absent);
    EXPECT_EQ(score.profileTrackCount, 0);
    EXPECT_EQ(score.labelID, LabelId{QStringLiteral("L-Apex")});
}

TEST(FitScoreTest, StricterNeverScoresHigher)
{
    // The shapes cover thin, absent and robust confidence, missing parts, and misses in genre and
    // tempo. The last two fields are not read by scoreOf, so their values do not matter here.
    const Totals shapes[] = {
        {"a", 1, 124, 1.75, 1.5, 5, S::Balanced, 0, {}},
        {"b", -1, 127.6, -1, -1, 0, S::Balanced, 0, {}},
        {"c", 1, 119, 2.9, 0.4, 1, S::Balanced, 0, {}},
        {"d", 1, 130, 0.2, 3.5, 12, S::Balanced, 0, {}},
        {"e", 0, 121, 0.8, 0.1, 8, S::Balanced, 0, {}},
    };
    for (Totals shape : shapes) {
        SCOPED_TRACE(shape.name);
        shape.strictness = S::Strict;
        const double strict = scoreOf(shape).totalScore;
        shape.strictness = S::Balanced;
        const double balanced = scoreOf(shape).totalScore;
        shape.strictness = S::Lenient;
        const double lenient = scoreOf(shape).totalScore;
        // Equality is allowed because strictness has no effect on some shapes, as the robust case
        // below shows.
        EXPECT_LE(strict, balanced);
        EXPECT_LE(balanced, lenient);
    }
    // Robust, no part below 0.35 and no spectrum part: all three agree.
    Totals same{"same", 1, 124, 0.2, -1, 8, S::Strict, 0, {}};
    const double strict = scoreOf(same).totalScore;
    same.strictness = S::Lenient;
    EXPECT_DOUBLE_EQ(strict, scoreOf(same).totalScore);
}

TEST(FitScoreTest, ComputeBuildsTheProfileFromTheLabelTracks)
{
    // Eight label tracks with the same spectrum and loudness; the scored track matches them.
    std::vector<FitTrack> onLabel;
    SpectrumMap spectra;
    for (int i = 0; i < 8; ++i) {
        FitTrack t = track(QStringLiteral("T%1").arg(i), QStringLiteral("apex"));
        t.lufsIntegrated = -9.0;
        onLabel.push_back(t);
        spectra.insert(t.id, flat(0.1));
    }
    // Counting this track would move the peers' mean to (-30 - 7 * 9) / 8 = -11.625, which is
    // 2.625 LU off and scores only 15. It still counts towards the profile, which stays at 8
    // tracks because its spectrum is in the map.
    onLabel[0].analysisStatus = AnalysisStatus::Failed;  // not a peer
    onLabel[0].lufsIntegrated = -30.0;
    FitTrack scored = track(QStringLiteral("X"));
    scored.lufsIntegrated = -9.0;
    scored.genre = QStringLiteral("house");
    spectra.insert(scored.id, flat(0.1));
    Label l = label(QStringLiteral("Apex"));
    l.genres = QStringLiteral("techno");
    const FitScore score = fit::compute(scored, l, onLabel, spectra, S::Balanced);
    EXPECT_EQ(score.lufsScore, 100.0);
    EXPECT_EQ(score.frequencyScore, 100.0);
    EXPECT_EQ(score.genreScore, 0.0);
    EXPECT_EQ(score.profileTrackCount, 8);
    // Without a bpm the tempo weight of 20 drops out, leaving 80, of which the missed genre loses
    // 15. The weakest part is 0, which multiplies the result by 0.55, and eight spectra add no
    // confidence reduction: 81.25 * 0.55 = 44.6875.
    EXPECT_NEAR(score.totalScore, 65.0 / 80.0 * 100.0 * 0.55, 1e-9);
}

// Part scores are shown cut to a whole number. The cut takes what the formula means: stored
// loudness has one decimal, so a result a hair below a whole number is rounding error, while one
// that really lies below it is cut down.
TEST(FitScoreTest, WholeScoreCutsTheValueTheFormulaMeans)
{
    struct Case {
        const char* name;
        double score;
        qint64 expected;
    };
    // The closest double below 68, the smallest possible rounding error. It must still read as 68,
    // while 68 - 1e-6 must be cut to 67, so the tolerance lies between the two.
    const double below68 = std::nextafter(68.0, 0.0);
    const Case cases[] = {
        {"1.3 LU off (67.99999999999997)", *fit::loudnessPart(-9.3, -8.0) * 100.0, 68},
        {"1.8 LU off", *fit::loudnessPart(-8.0, -9.8) * 100.0, 48},
        {"a hair below 68", below68, 68},
        {"a hair above 68", std::nextafter(68.0, 100.0), 68},
        {"79.9", 79.9, 79},
        {"really below 68", 67.99, 67},
        {"a millionth below 68", 68.0 - 1e-6, 67},
        {"whole", 100.0, 100},
        {"zero", 0.0, 0},
        {"negative, cut toward zero", -0.5, 0},
        {"negative", -12.7, -12},
        {"negative a hair above -12", std::nextafter(-12.0, 0.0), -12},
        {"not a number", std::nan(""), 0},
        {"infinite", HUGE_VAL, 0},
        {"beyond a whole number's range", 1e300, static_cast<qint64>(std::nextafter(0x1p63, 0.0))},
        {"below a whole number's range", -1e300, std::numeric_limits<qint64>::min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Values outside the qint64 range are clamped before the conversion, which would otherwise
        // be undefined. The upper bound is the largest double below 2^63, since 2^63 itself does
        // not fit; the lower bound, -2^63, is exact. NaN and infinity give 0.
        EXPECT_EQ(fit::wholeScore(c.score), c.expected);
    }
    // Proves that the first case really lands below 68; if the formula came out exact, that row
    // would no longer exercise the correction.
    EXPECT_LT(*fit::loudnessPart(-9.3, -8.0) * 100.0, 68.0) << "the error the cut must not take";
}

// ---- run preparation ----

TEST(FitRunTest, GroupingTrimsSpacesAndTabsOnly)
{
    // A and B share the key "apex". C keeps its line break and gets a key of its own, and D and E
    // have no label text, so they land in no group: two groups in all.
    const std::vector<FitTrack> tracks = {
        track(QStringLiteral("A"), QStringLiteral(" Apex\t")),
        track(QStringLiteral("B"), QStringLiteral("APEX")),
        track(QStringLiteral("C"), QStringLiteral("Apex\n")),
        track(QStringLiteral("D"), QStringLiteral("  ")),
        track(QStringLiteral("E")),
    };
    const auto groups = fit::groupTracksByLabel(tracks);
    EXPECT_EQ(groups.size(), 2);
    ASSERT_TRUE(groups.contains(QStringLiteral("apex")));
    EXPECT_EQ(groups[QStringLiteral("apex")].size(), 2u);
    // Tracks keep their input order within a group, so B follows A.
    EXPECT_EQ(groups[QStringLiteral("apex")][1].id, QStringLiteral("B"));
    EXPECT_TRUE(groups.contains(QStringLiteral("apex\n")));

    // Label names are looked up lower-cased, untrimmed.
    const std::vector<Label> labels = {label(QStringLiteral("Apex")), label(QStringLiteral(" Apex"))};
    // The scored track's own id is always part of the set. " Apex" becomes " apex", which no
    // trimmed key can equal, so it adds nothing, and C is missed because its key ends in a line
    // break.
    EXPECT_EQ(fit::spectrumTrackIds(track(QStringLiteral("X")), labels, tracks),
              (QSet<QString>{QStringLiteral("X"), QStringLiteral("A"), QStringLiteral("B")}));
    // The label's own rule trims line breaks too.
    EXPECT_EQ(fit::trackIdsOnLabel(QStringLiteral("apex "), tracks),
              (QSet<QString>{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
}

}  // namespace
}  // namespace quelto::labels
