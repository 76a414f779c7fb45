/*
 * Pins the exact strings that the playback readouts produce: times, one-decimal figures, titles,
 * band labels and the chips of a track. The helpers are called directly with literal inputs, so no
 * player, library or event loop takes part. The last three tests go through readoutsFor, which
 * turns one set of inputs into the texts together; there a missing figure shows as a dash, while a
 * missing attenuation is an absent optional.
 */
#include "playback/playback_readouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quelto::playback {
namespace {

using namespace Qt::StringLiterals;

TEST(PlaybackReadouts, TimeTexts)
{
    // Seconds are cut, not rounded, so 59.9 stays 0:59. Minutes never roll over into hours: 3725
    // is 62 * 60 + 5, hence 62:05. Negative and non-finite input gives 0:00.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},       {59.9, "0:59"},  {60, "1:00"},   {61, "1:01"},
        {3600, "60:00"},   {3725, "62:05"}, {-3, "0:00"},   {-0.5, "0:00"},
        {std::nan(""), "0:00"}, {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(formatPlaybackTime(c.seconds), QString::fromLatin1(c.text));
    }
    // Beyond a 64-bit count of seconds the text stays a number of minutes.
    EXPECT_EQ(formatPlaybackTime(1e30), u"150000000000000000:00"_s);
}

TEST(PlaybackReadouts, OneDecimalWritesWhatPrintfWrites)
{
    // Exact ties go to even as "%.1f" writes them; QString::number would give "-8.3".
    EXPECT_EQ(formatOneDecimal(-8.25), u"-8.2"_s);
    EXPECT_EQ(formatOneDecimal(-8.04), u"-8.0"_s);
    // A value that rounds to zero keeps its minus sign.
    EXPECT_EQ(formatOneDecimal(-0.04), u"-0.0"_s);
    EXPECT_EQ(formatOneDecimal(-14.2), u"-14.2"_s);
    EXPECT_EQ(formatOneDecimal(std::nan("")), u"\u2013"_s);
}

TEST(PlaybackReadouts, TitleFallsBackToTheFileName)
{
    EXPECT_EQ(playbackTitle(u"Night Drive"_s, u"/Music/a/b.wav"_s), u"Night Drive"_s);
    EXPECT_EQ(playbackTitle(QString(), u"/Music/a/b.wav"_s), QString()) << "an empty title stays";
    // Only a missing title falls back to the last path component. Trailing slashes are dropped
    // first, and a path of slashes alone leaves nothing.
    EXPECT_EQ(playbackTitle(std::nullopt, u"/Music/a/b.wav"_s), u"b.wav"_s);
    EXPECT_EQ(playbackTitle(std::nullopt, u"/Music/a/folder/"_s), u"folder"_s);
    EXPECT_EQ(playbackTitle(std::nullopt, u"///"_s), QString());
}

TEST(PlaybackReadouts, BandLabelsFollowTheEdges)
{
    const QList<PlaybackBand> bands = defaultSoloBands();
    QStringList labels;
    for (const PlaybackBand& band : bands) {
        labels.append(bandLabel(band));
    }
    EXPECT_EQ(labels, (QStringList{u"0–80"_s, u"80–160"_s, u"160–320"_s, u"320–1.3k"_s,
                                   u"1.3k–5k"_s, u"5k–20k"_s}));
    // From 1000 up an edge is written in thousands, and each edge of a band chooses its form
    // separately.
    EXPECT_EQ(bandLabel({250, 2500}), u"250–2.5k"_s);
}

TEST(PlaybackReadouts, ChipsOfASelectedTrack)
{
    // The tempo rounds to a whole number, 127.5 to 128, but the length is cut: 245.9 becomes 245,
    // which is 4 * 60 + 5.
    const Readouts r = readoutsFor({127.5, u"Am"_s, -8.04, 245.9, 0});
    EXPECT_EQ(r.tempo, u"128"_s);
    EXPECT_EQ(r.key, u"Am"_s);
    EXPECT_EQ(r.camelot, u"8A"_s);
    EXPECT_EQ(r.loudness, u"-8.0"_s);
    EXPECT_FALSE(r.attenuation.has_value()) << "a cut of 0 shows no chip";
    EXPECT_EQ(r.length, u"4:05"_s);
}

TEST(PlaybackReadouts, MissingFiguresShowPlaceholders)
{
    const Readouts none = readoutsFor({});
    EXPECT_EQ(none.tempo, u"–"_s);
    EXPECT_EQ(none.key, u"–"_s);
    EXPECT_EQ(none.camelot, u"–"_s);
    EXPECT_EQ(none.loudness, u"–"_s);
    EXPECT_EQ(none.length, u"–:–"_s);

    // An empty key and a length of 0 count as missing, just like nullopt.
    const Readouts emptyKey = readoutsFor({std::nullopt, QString(), std::nullopt, 0.0, 0});
    EXPECT_EQ(emptyKey.key, u"–"_s);
    EXPECT_EQ(emptyKey.camelot, u"–"_s);
    EXPECT_EQ(emptyKey.length, u"–:–"_s) << "a length of 0";

    EXPECT_EQ(readoutsFor({std::nullopt, std::nullopt, std::nullopt, 59.9, 0}).length, u"0:59"_s);
}

TEST(PlaybackReadouts, AttenuationChipOnlyBelowZero)
{
    const auto cut = [](double db) {
        ReadoutInputs inputs;
        inputs.attenuationDb = db;
        return readoutsFor(inputs).attenuation;
    };
    // The raw value decides whether there is a chip, before rounding, so -0.04 still shows one.
    // NaN is not below zero and shows none.
    EXPECT_EQ(cut(-0.04), u"-0.0"_s);
    EXPECT_EQ(cut(-3.25), u"-3.2"_s);
    EXPECT_FALSE(cut(0));
    EXPECT_FALSE(cut(std::nan("")));
}

}  // namespace
}  // namespace quelto::playback
