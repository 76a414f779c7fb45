/*
 * Checks how texts typed for an artist profile become stored numbers and name lists, and how
 * stored numbers become text again. The BPM table and the LUFS cases start from a profile that
 * already holds numbers, so that storing a value, clearing it and leaving it alone give three
 * different results. The remaining tests pin the wording of the scan result, the set of keys a
 * reset removes and the counting of tracks per tag. The tests share no state and can run in any
 * order.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <QSet>

#include "library/tag_counts.h"
#include "settings/artist_profile_edits.h"
#include "settings/keys.h"
#include "support/process_locale.h"

namespace quelto::settings {
namespace {

using Opt = std::optional<double>;

// The whole text must be one number. Blanks and tabs around it are dropped, but anything else left
// over makes the result empty, so "12abc" gives no number rather than 12.
TEST(ParseProfileNumber, ReadsOneWholeCNumber)
{
    struct Case {
        const char16_t* text;
        Opt expected;
    };
    const Case cases[] = {
        {u"128", 128.0},
        {u"  128\t", 128.0},
        {u"1e2", 100.0},
        {u"-14", -14.0},
        {u"+5", 5.0},
        {u"220.9", 220.9},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u"abc", std::nullopt},
        {u"12abc", std::nullopt},
        {u"12,5", std::nullopt},     // a comma is never the decimal separator
        {u"\u221214", std::nullopt},  // the minus sign U+2212 is no minus
        {u"\n12", std::nullopt},      // leading white space other than blanks and tabs
        {u"12\n", std::nullopt},      // trailing line break is left over
        {u"\u00a012", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        EXPECT_EQ(parseProfileNumber(QString::fromUtf16(c.text)), c.expected);
    }
    // NaN is unequal to itself, so EXPECT_EQ in the table above would fail on it even when parsing
    // works. It counts as a number here; refusing it is left to the range checks, as the "nan"
    // case of applyLufsTarget shows.
    const Opt nan = parseProfileNumber(QStringLiteral("nan"));
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

// The text depends on whether the value is whole: 120.0 gives "120", while 128.46 is rounded to
// one decimal and gives "128.5". No value at all gives an empty string, which is different from
// "0".
TEST(FormatProfileNumber, WholeValuesWithoutPointOthersWithOneDecimal)
{
    EXPECT_EQ(formatProfileNumber(std::nullopt), QString());
    EXPECT_EQ(formatProfileNumber(120.0), QStringLiteral("120"));
    EXPECT_EQ(formatProfileNumber(-14.0), QStringLiteral("-14"));
    EXPECT_EQ(formatProfileNumber(0.0), QStringLiteral("0"));
    EXPECT_EQ(formatProfileNumber(128.46), QStringLiteral("128.5"));
    EXPECT_EQ(formatProfileNumber(-8.25), QStringLiteral("-8.2"));  // printf's rounding
    // Beyond a whole-number conversion, and not finite: shown, never a crash.
    EXPECT_FALSE(formatProfileNumber(1e300).isEmpty());
    EXPECT_EQ(formatProfileNumber(std::numeric_limits<double>::infinity()), QStringLiteral("inf"));
}

// What the pane shows of a stored number reads back as that number, on a German desktop too.
TEST(FormatProfileNumber, RoundTripsUnderACommaLocale)
{
    // Comes before the first conversion so that formatting and parsing both run under it. A
    // formatter that followed such a locale would write "128,5", and the parser takes no comma.
    QUELTO_WITH_COMMA_LOCALE(locale);
    const std::pair<double, const char*> cases[] = {
        {128.46, "128.5"}, {-8.25, "-8.2"}, {120.0, "120"}, {-14.0, "-14"}, {0.5, "0.5"}};
    for (const auto& [value, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(formatProfileNumber(value), QLatin1String(text));
        // The number read back is that of the shown text, not the stored one: 128.46 is shown as
        // "128.5" and comes back as 128.5.
        EXPECT_EQ(parseProfileNumber(formatProfileNumber(value)), parseProfileNumber(QLatin1String(text)));
        // Two empty results would also compare equal above, so this makes sure that a number was
        // really read.
        EXPECT_TRUE(parseProfileNumber(formatProfileNumber(value)));
    }
}

TEST(ParseNamesText, CommaPartsTrimmedAndCaseDuplicatesDropped)
{
    // Empty parts vanish, and of names differing only in case the first spelling stays in its
    // place: "ALICE" and "Bob" are dropped because "Alice" and "bob" came earlier.
    EXPECT_EQ(parseArtistNamesText(QStringLiteral(" Alice ,, bob, ALICE ,Bob ")),
              (QStringList{QStringLiteral("Alice"), QStringLiteral("bob")}));
    // Only the comma separates here. "A & B" stays one name, although splitArtistNames would cut a
    // track's artist text at that sign.
    EXPECT_EQ(parseArtistNamesText(QStringLiteral("A & B, C feat. D")),
              (QStringList{QStringLiteral("A & B"), QStringLiteral("C feat. D")}));
    EXPECT_TRUE(parseArtistNamesText(QStringLiteral(" , ,, ")).isEmpty());
    // Style tags are trimmed in the same way, but repeated ones are kept.
    EXPECT_EQ(parseStyleTagsText(QStringLiteral("dark, dark , Hypnotic")),
              (QStringList{QStringLiteral("dark"), QStringLiteral("dark"), QStringLiteral("Hypnotic")}));
}

// The Min/Max table: what each pair of texts does to a stored 100...110 pair.
TEST(ApplyBpmRange, MinMaxTable)
{
    struct Case {
        const char16_t* min;
        const char16_t* max;
        Opt expectedMin;
        Opt expectedMax;
    };
    const Opt keptMin = 100.0;
    const Opt keptMax = 110.0;
    // The limits 60 and 220 apply to the whole part of a number. If one side is in range, it is
    // stored and the other side is cleared, whatever that one held. If both are in range, they are
    // stored unless Min is greater than Max. If neither is in range, the pair is cleared only when
    // both texts hold no number; a single number out of range keeps 100 and 110.
    const Case cases[] = {
        {u"", u"", std::nullopt, std::nullopt},        // no number, no number: both cleared
        {u"abc", u"", std::nullopt, std::nullopt},
        {u"", u"130", std::nullopt, 130.0},           // no number, in range
        {u"", u"300", keptMin, keptMax},               // no number, out of range: nothing
        {u"120", u"", 120.0, std::nullopt},           // in range, no number
        {u"120", u"1", 120.0, std::nullopt},          // in range, out of range
        {u"120", u"130", 120.0, 130.0},               // in range, ordered
        {u"120", u"120", 120.0, 120.0},
        {u"150", u"130", keptMin, keptMax},            // crossed: nothing
        {u"300", u"", keptMin, keptMax},               // out of range, no number
        {u"300", u"130", std::nullopt, 130.0},        // out of range, in range
        {u"300", u"400", keptMin, keptMax},            // out of range twice
        {u"59.9", u"", keptMin, keptMax},              // whole part 59
        {u"60", u"220.9", 60.0, 220.9},               // whole part 220, stored as read
        {u" 128 ", u"", 128.0, std::nullopt},
        {u"1e2", u"", 100.0, std::nullopt},
        {u"inf", u"", keptMin, keptMax},
        {u"1e300", u"", keptMin, keptMax},             // beyond a whole-number conversion
        {u"-1e300", u"130", std::nullopt, 130.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.min).toStdString() + " / " +
                     QString::fromUtf16(c.max).toStdString());
        // A new profile for each case, so no result carries over into the next row.
        ArtistProfile profile;
        profile.typicalBpmMin = keptMin;
        profile.typicalBpmMax = keptMax;
        applyBpmRange(profile, QString::fromUtf16(c.min), QString::fromUtf16(c.max));
        EXPECT_EQ(profile.typicalBpmMin, c.expectedMin);
        EXPECT_EQ(profile.typicalBpmMax, c.expectedMax);
    }
}

// Applies three edits to the same profile. A Max of "1", the first digit of "130", is out of range
// and must not cost the Min of 120 already stored; the full "130" then completes the pair.
TEST(ApplyBpmRange, SettingMinAloneThenMaxSequence)
{
    ArtistProfile profile;
    applyBpmRange(profile, QStringLiteral("120"), QString());
    EXPECT_EQ(profile.typicalBpmMin, Opt(120.0));
    EXPECT_EQ(profile.typicalBpmMax, std::nullopt);
    applyBpmRange(profile, QStringLiteral("120"), QStringLiteral("1"));
    EXPECT_EQ(profile.typicalBpmMin, Opt(120.0));
    EXPECT_EQ(profile.typicalBpmMax, std::nullopt);
    applyBpmRange(profile, QStringLiteral("120"), QStringLiteral("130"));
    EXPECT_EQ(profile.typicalBpmMax, Opt(130.0));
}

TEST(ApplyLufsTarget, RangeEmptyAndRefusals)
{
    struct Case {
        const char16_t* text;
        Opt expected;  // starting from -10
    };
    const Case cases[] = {
        {u"-25", -25.0},
        {u"0", 0.0},
        {u"-14", -14.0},
        {u"0.5", -10.0},
        {u"-25.1", -10.0},
        {u"nan", -10.0},
        {u"abc", -10.0},
        {u"\u221214", -10.0},
        {u"", std::nullopt},
        {u"  ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        ArtistProfile profile;
        profile.masterLufsTarget = -10.0;
        applyLufsTarget(profile, QString::fromUtf16(c.text));
        EXPECT_EQ(profile.masterLufsTarget, c.expected);
    }
}

TEST(ArtistScanResultText, CountsAndNoMatch)
{
    EXPECT_EQ(artistScanResultText(0), QStringLiteral("No matching tracks found."));
    EXPECT_EQ(artistScanResultText(1), QStringLiteral("1 track flagged as your own work."));
    EXPECT_EQ(artistScanResultText(12), QStringLiteral("12 tracks flagged as your own work."));
}

// The set merges equal keys, so its size counts distinct keys and not entries of the list.
TEST(SettingsKeys, ResetRemovesThirtyFiveDistinctKeysAndKeepsTheRest)
{
    QSet<QString> removed;
    for (QStringView key : kResetRemovedKeys) {
        removed.insert(key.toString());
    }
    EXPECT_EQ(removed.size(), 35);
    EXPECT_TRUE(removed.contains(kImportMinimumDuration.toString()));
    EXPECT_TRUE(removed.contains(kLoudnessTargetCustom.toString()));
    EXPECT_TRUE(removed.contains(QStringLiteral("quelto.mytracks.filter.ownWork")));
    // Two of these are kept in the list's sense only: the reset gives kLoudnessTarget and
    // kAnalysisWorkerPaused new values instead of removing them, as the library reset tests show.
    for (QStringView kept : {kPersistSortOrder, kPersistFilterState, kThemeId, kArtistProfile,
                             kLoudnessTarget, kSelectedTab, kAnalysisWorkerPaused}) {
        EXPECT_FALSE(removed.contains(kept.toString())) << kept.toString().toStdString();
    }
    // The labels filters are stored under keys that share a prefix, so the check is made on the
    // prefix and not on single keys.
    for (const QString& key : removed) {
        EXPECT_FALSE(key.startsWith(kLabelsFilterPrefix)) << key.toStdString();
    }
}

TEST(TrackCountsByTag, OnePassOverTheMap)
{
    QHash<QString, QSet<QString>> map;
    map.insert(QStringLiteral("t1"), {QStringLiteral("a"), QStringLiteral("b")});
    map.insert(QStringLiteral("t2"), {QStringLiteral("a")});
    // A track without tags adds nothing to the result.
    map.insert(QStringLiteral("t3"), {});
    const QHash<QString, qint64> counts = library::trackCountsByTag(map);
    EXPECT_EQ(counts.value(QStringLiteral("a")), 2);
    EXPECT_EQ(counts.value(QStringLiteral("b")), 1);
    // QHash::value gives 0 for a key that is not there, so an unused tag needs no entry of its
    // own.
    EXPECT_EQ(counts.value(QStringLiteral("c")), 0);
}

}  // namespace
}  // namespace quelto::settings
