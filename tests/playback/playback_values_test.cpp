/*
 * Checks the playback value helpers: label texts, the cleaning of bands and loop regions, how
 * bands are stored and read back, and the loudness gain. Most tests run a table of inputs and
 * expected results, with the input put in the failure trace. Tests that need settings share a
 * fixture whose preferences file lives in a temporary directory; within one such test every stored
 * value stays in force for the checks after it, so the order of those steps matters.
 */
#include "playback/playback_values.h"

#include <gtest/gtest.h>

#include <limits>

#include <QTemporaryDir>
#include <QVariantList>

#include "platform/preferences.h"

namespace quelto::playback {
namespace {

TEST(PlaybackTextsTest, BandEdgesInHertzOrKilohertz)
{
    // The unit is chosen before rounding: 999.6 gives "1000", not "1k". The decimal is dropped
    // only for whole kilohertz in the input, so 1999 reads "2.0k" while 2000 reads "2k". Exact
    // halves differ by unit: 1250 goes down to "1.2k", 80.5 goes up to "81".
    const std::pair<double, const char16_t*> cases[] = {
        {0, u"0"},       {80, u"80"},       {999.4, u"999"},  {999.6, u"1000"},
        {1000, u"1k"},   {1300, u"1.3k"},   {5000, u"5k"},    {20000, u"20k"},
        {2000, u"2k"},   {12500, u"12.5k"}, {250, u"250"},    {1250, u"1.2k"},
        {1999, u"2.0k"}, {1350, u"1.4k"},   {80.5, u"81"},
        {std::numeric_limits<double>::quiet_NaN(), u"?"},
    };
    for (const auto& [hz, text] : cases) {
        SCOPED_TRACE(hz);
        EXPECT_EQ(bandEdgeLabel(hz), QStringView(text));
    }
}

TEST(PlaybackTextsTest, LoudnessWithTypographicMinus)
{
    // Here rounding comes first, unlike the band labels: -13.96 becomes 14 with no ".0", and -0.01
    // becomes "0" without a minus. Halves move away from zero, so -9.25 reads 9.3. The sign is
    // U+2212, not the ASCII hyphen.
    const std::pair<double, const char16_t*> cases[] = {
        {-12, u"\u221212 LUFS"},
        {-14, u"\u221214 LUFS"},
        {-9.25, u"\u22129.3 LUFS"},
        {-13.96, u"\u221214 LUFS"},
        {3.04, u"3 LUFS"},
        {-16.25, u"\u221216.3 LUFS"},
        {-9.04, u"\u22129 LUFS"},
        {3.5, u"3.5 LUFS"},
        {-0.01, u"0 LUFS"},
        {std::numeric_limits<double>::quiet_NaN(), u"? LUFS"},
    };
    for (const auto& [lufs, text] : cases) {
        SCOPED_TRACE(lufs);
        EXPECT_EQ(formatLufs(lufs), QStringView(text));
    }
}

TEST(PlaybackBandsTest, CleaningClampsOrdersAndWidensEmptyBands)
{
    struct Case {
        PlaybackBand in;
        PlaybackBand out;
    };
    // Edges are clamped to 0..20000 and ordered before the width is looked at: {30000, 40000}
    // becomes {20000, 20000}, which has no room above, so the low edge drops to 19990. Only an
    // empty band is widened to 10 Hz; {100, 105} stays as narrow as it is.
    const Case cases[] = {
        {{-50, 100}, {0, 100}},         {{25000, 300}, {300, 20000}},
        {{500, 500}, {500, 510}},       {{20000, 20000}, {19990, 20000}},
        {{30000, 40000}, {19990, 20000}}, {{-5, -1}, {0, 10}},
        {{100, 105}, {100, 105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.low);
        const QList<PlaybackBand> cleaned = sanitizeBands({c.in});
        ASSERT_EQ(cleaned.size(), 1);
        EXPECT_EQ(cleaned.first(), c.out);
    }
}

class StoredBandsTest : public testing::Test {
protected:
    // Must stay declared before prefs, whose initializer asks it for the file path.
    QTemporaryDir dir;
    Preferences prefs{dir.filePath(QStringLiteral("settings.json"))};
};

TEST_F(StoredBandsTest, UnusableStoredSoloBandsFallBackToTheDefaults)
{
    QVariantList ten, thirteen, fourteen, withText, withNan;
    for (int i = 0; i < 10; ++i) {
        ten.append(i * 100.0);
    }
    thirteen = ten + QVariantList{1.0, 2.0, 3.0};
    fourteen = thirteen + QVariantList{4.0};
    // Ten plus two entries is the right count for six bands, so this list and the NaN one are
    // refused for their content and the other three for their length.
    withText = ten + QVariantList{QStringLiteral("a"), 2.0};
    withNan = ten + QVariantList{std::numeric_limits<double>::quiet_NaN(), 2.0};
    for (const QVariantList& stored : {ten, thirteen, fourteen, withText, withNan}) {
        prefs.setValue(QStringLiteral("playbackSoloBands"), stored);
        EXPECT_EQ(loadSoloBands(prefs), defaultSoloBands());
    }
    // A string in place of a list is refused too, even one that reads like a band.
    prefs.setValue(QStringLiteral("playbackSoloBands"), QStringLiteral("0,80"));
    EXPECT_EQ(loadSoloBands(prefs), defaultSoloBands());
}

TEST_F(StoredBandsTest, SavedBandsReadBackCleanedThroughTheFile)
{
    QList<PlaybackBand> bands = defaultSoloBands();
    bands[0] = {120, 40};
    bands[5] = {500, 500};
    saveSoloBands(bands, prefs);
    savePhoneBand(prefs, 4000, 300);
    // The second Preferences object reads the same path, so the values have to be written out
    // before it is made.
    ASSERT_TRUE(prefs.sync());
    Preferences reread(prefs.filePath());
    const QList<PlaybackBand> loaded = loadSoloBands(reread);
    ASSERT_EQ(loaded.size(), 6);
    EXPECT_EQ(loaded[0], (PlaybackBand{40, 120}));
    EXPECT_EQ(loaded[1], (PlaybackBand{80, 160}));
    EXPECT_EQ(loaded[5], (PlaybackBand{500, 510}));
    EXPECT_EQ(loadPhoneBand(reread), (PlaybackBand{300, 4000}));
}

TEST_F(StoredBandsTest, PhoneBandNeedsExactlyTwoNumbers)
{
    EXPECT_EQ(loadPhoneBand(prefs), (PlaybackBand{300, 4000}));
    prefs.setValue(QStringLiteral("playbackPhoneBand"), QVariantList{500, 500});
    EXPECT_EQ(loadPhoneBand(prefs), (PlaybackBand{500, 510}));
    // A surplus number discards the whole list; the first two are not used on their own.
    prefs.setValue(QStringLiteral("playbackPhoneBand"), QVariantList{200.0, 3000.0, 5.0});
    EXPECT_EQ(loadPhoneBand(prefs), (PlaybackBand{300, 4000}));
    // QVariant would convert true to 1, so the type of each entry has to be checked, not just
    // whether it converts.
    prefs.setValue(QStringLiteral("playbackPhoneBand"), QVariantList{true, 3000.0});
    EXPECT_EQ(loadPhoneBand(prefs), (PlaybackBand{300, 4000}));
}

TEST(LoopRegionTest, DefaultRegions)
{
    struct Case {
        double duration;
        double playhead;
        LoopRegion region;
    };
    // A region takes 15 % of the track, but at least 4 s: 200 s gives 30 s, 20 s gives 4 s instead
    // of 3 s. With the playhead at 0 it starts 20 % in, otherwise at the playhead, moved back when
    // the end would overrun: 190 + 30 passes 200, hence {170, 200}. Tracks shorter than 4 s are
    // looped whole, though never below 0.5 s.
    const Case cases[] = {
        {200, 0, {40, 70}}, {200, 100, {100, 130}}, {200, 190, {170, 200}},
        {20, 0, {4, 8}},    {3, 1, {0, 3}},         {0.3, 0, {0, 0.5}},
        {60, 0, {12, 21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " at " << c.playhead);
        const LoopRegion region = LoopRegion::defaultRegion(c.duration, c.playhead);
        EXPECT_DOUBLE_EQ(region.start, c.region.start);
        EXPECT_DOUBLE_EQ(region.end, c.region.end);
    }
}

TEST(LoopRegionTest, ClampingOrdersAndWidens)
{
    struct Case {
        LoopRegion in;
        double duration;
        LoopRegion out;
    };
    // The 0.5 s minimum outranks the duration, so the end can lie past a very short track.
    const Case cases[] = {
        {{30, 10}, 60, {10, 30}},      // swapped edges
        {{10, 10.2}, 60, {10, 10.5}},  // widened after the start
        {{59.9, 60}, 60, {59.5, 60}},  // no room after the start
        {{-5, 80}, 60, {0, 60}},
        {{0, 0}, 0.3, {0, 0.5}},       // longer than the track
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.start);
        const LoopRegion region = c.in.clamped(c.duration);
        EXPECT_DOUBLE_EQ(region.start, c.out.start);
        EXPECT_DOUBLE_EQ(region.end, c.out.end);
    }
}

TEST_F(StoredBandsTest, LoudnessGainOnlyAttenuates)
{
    EXPECT_EQ(loudnessMatchGainDb(-9, prefs), 0) << "matching is off when absent";
    prefs.setValue(QStringLiteral("quelto.playback.matchLoudness"), true);
    // The gain is target minus loudness, capped at 0: -14 - (-9) = -5, while -16 would need +2 and
    // gets 0. An unknown loudness also leaves the level alone.
    EXPECT_DOUBLE_EQ(loudnessMatchGainDb(-9, prefs), -5);
    EXPECT_EQ(loudnessMatchGainDb(-16, prefs), 0);
    EXPECT_EQ(loudnessMatchGainDb(std::nullopt, prefs), 0);
    prefs.setValue(QStringLiteral("quelto.playback.loudnessTarget"), QStringLiteral("custom"));
    EXPECT_DOUBLE_EQ(loudnessMatchGainDb(-9, prefs), -5) << "custom without a value is -14";
    prefs.setValue(QStringLiteral("quelto.playback.loudnessTargetCustom"), -10.5);
    EXPECT_DOUBLE_EQ(loudnessMatchGainDb(-9, prefs), -1.5);
    prefs.setValue(QStringLiteral("quelto.playback.loudnessTargetCustom"), QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(loudnessMatchGainDb(-9, prefs), -5) << "an unreadable custom value";
}

TEST(LoudnessTargetTest, TargetTexts)
{
    // Only the listed presets count: "-13" is a number yet falls back to -14. The custom value is
    // used only when the text is "custom".
    const std::tuple<const char*, std::optional<double>, double> cases[] = {
        {"-12", std::nullopt, -12}, {"-14", std::nullopt, -14}, {"-16", std::nullopt, -16},
        {"-18", std::nullopt, -18}, {"custom", -11.0, -11},     {"custom", std::nullopt, -14},
        {"-13", std::nullopt, -14}, {"", -11.0, -14},
    };
    for (const auto& [text, custom, target] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(loudnessTargetLufs(QString::fromLatin1(text), custom), target);
    }
}

}  // namespace
}  // namespace quelto::playback
