/*
 * Pins down the rules by which tracks are filtered and sorted into buckets: missing tags and
 * analysis states, duration, loudness and BPM ranges, and the raw texts that parse back into
 * filters. Most checks are tables whose rows are passed to a parameterised test, which calls the
 * function under test and compares the result with the row's expectation. Two plain tests cover
 * soft-deleted submissions, and raw values against titles. No database or model is involved;
 * tracks are built in memory.
 */
#include "library/filter_vocabulary.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "library/loudness_buckets.h"

namespace quelto::library {
namespace {

using analysis::AnalysisStatus;
using storage::Track;

// Fills the tags that the filters look for and marks the analysis completed, so a table row has to
// change just the field it is about.
Track baseTrack()
{
    Track t;
    t.id = storage::TrackId{QStringLiteral("T1")};
    t.filePath = QStringLiteral("/music/t1.flac");
    t.bpm = 124.0;
    t.musicalKey = QStringLiteral("Am");
    t.genre = QStringLiteral("House");
    t.label = QStringLiteral("Label");
    t.analysisStatus = AnalysisStatus::Completed;
    return t;
}

struct ActionCase {
    const char* name;
    ActionFilter filter;
    // Applied to a fresh base track before the filter is asked.
    std::function<void(Track&)> change;
    // Ids of tracks that count as submitted; the OwnWorkNotSubmitted rows depend on it.
    QSet<QString> submitted;
    bool expected;
};

class ActionFilterMatches : public testing::TestWithParam<ActionCase> {};

TEST_P(ActionFilterMatches, Table)
{
    Track track = baseTrack();
    GetParam().change(track);
    EXPECT_EQ(actionFilterMatches(GetParam().filter, track, GetParam().submitted),
              GetParam().expected);
}

const auto noChange = [](Track&) {};
// Objects in one file are initialised from top to bottom, so these sets must stay above the table
// that copies them.
const QSet<QString> kNone;
const QSet<QString> kSubmittedT1{QStringLiteral("T1")};

// A text tag counts as missing when it is absent, empty or made of white space, including line
// breaks and no-break spaces. A value that is merely odd is present: a BPM of 0.0 or the key "Q".
// Running is neither unanalysed nor failed, while Unreachable is grouped with the failures.
const ActionCase kActionCases[] = {
    {"BpmZeroIsPresent", ActionFilter::NoBpm, [](Track& t) { t.bpm = 0.0; }, kNone, false},
    {"BpmAbsent", ActionFilter::NoBpm, [](Track& t) { t.bpm.reset(); }, kNone, true},
    {"KeyOfBlanksAndLineBreak", ActionFilter::NoKey,
     [](Track& t) { t.musicalKey = QStringLiteral("  \n "); }, kNone, true},
    {"KeyThatNamesNoKeyIsPresent", ActionFilter::NoKey,
     [](Track& t) { t.musicalKey = QStringLiteral("Q"); }, kNone, false},
    {"KeyAbsent", ActionFilter::NoKey, [](Track& t) { t.musicalKey.reset(); }, kNone, true},
    {"GenreEmpty", ActionFilter::NoGenre, [](Track& t) { t.genre = QString(); }, kNone, true},
    {"GenrePresent", ActionFilter::NoGenre, noChange, kNone, false},
    {"LabelNoBreakSpace", ActionFilter::NoLabel,
     [](Track& t) { t.label = QStringLiteral("\u00a0\t"); }, kNone, true},
    {"PendingIsNotAnalysed", ActionFilter::NotAnalysed,
     [](Track& t) { t.analysisStatus = AnalysisStatus::Pending; }, kNone, true},
    {"RunningIsNotNotAnalysed", ActionFilter::NotAnalysed,
     [](Track& t) { t.analysisStatus = AnalysisStatus::Running; }, kNone, false},
    {"RunningIsNotFailed", ActionFilter::AnalysisFailed,
     [](Track& t) { t.analysisStatus = AnalysisStatus::Running; }, kNone, false},
    {"UnreachableIsFailed", ActionFilter::AnalysisFailed,
     [](Track& t) { t.analysisStatus = AnalysisStatus::Unreachable; }, kNone, true},
    {"FailedIsFailed", ActionFilter::AnalysisFailed,
     [](Track& t) { t.analysisStatus = AnalysisStatus::Failed; }, kNone, true},
    {"OwnWorkWithoutSubmission", ActionFilter::OwnWorkNotSubmitted,
     [](Track& t) { t.isOwnWork = true; }, kNone, true},
    {"OwnWorkSubmitted", ActionFilter::OwnWorkNotSubmitted, [](Track& t) { t.isOwnWork = true; },
     kSubmittedT1, false},
    {"NotOwnWorkNeverMatches", ActionFilter::OwnWorkNotSubmitted, noChange, kNone, false},
};

// The row's name becomes part of the test name, so it must be unique in its table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Vocabulary, ActionFilterMatches, testing::ValuesIn(kActionCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ActionFilterSubmissions, OnlyLiveSubmissionsCount)
{
    storage::Submission live;
    live.trackId = storage::TrackId{QStringLiteral("T1")};
    storage::Submission deleted;
    deleted.trackId = storage::TrackId{QStringLiteral("T2")};
    deleted.deletedAt = QStringLiteral("2026-01-01T00:00:00Z");
    const QSet<QString> ids = liveSubmissionTrackIds({live, deleted});
    EXPECT_EQ(ids, QSet<QString>{QStringLiteral("T1")});

    Track t2 = baseTrack();
    t2.id = storage::TrackId{QStringLiteral("T2")};
    // Without this flag the filter would not match whatever the set holds, and the check would say
    // nothing about the deleted submission.
    t2.isOwnWork = true;
    EXPECT_TRUE(actionFilterMatches(ActionFilter::OwnWorkNotSubmitted, t2, ids))
        << "a soft-deleted submission does not count";
}

struct DurationCase {
    const char* name;
    std::optional<double> seconds;
    std::optional<DurationBucket> expected;
};

class DurationBuckets : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationBuckets, EachValueInExactlyOneBucket)
{
    std::optional<DurationBucket> found;
    int hits = 0;
    // Asks all buckets instead of stopping at the first hit, so that overlapping ranges are
    // noticed.
    for (DurationBucket bucket : allDurationBuckets()) {
        if (durationBucketContains(bucket, GetParam().seconds)) {
            found = bucket;
            ++hits;
        }
    }
    EXPECT_EQ(found, GetParam().expected);
    // At most one, not exactly one, because an absent or NaN duration belongs to no bucket.
    EXPECT_LE(hits, 1);
}

// A bound belongs to the bucket above it: 60.0 is already OneToThree and 420.0 SevenPlus, while
// 419.99 is still FiveToSeven.
const DurationCase kDurationCases[] = {
    {"Under", 59.9, DurationBucket::UnderOne},
    {"Sixty", 60.0, DurationBucket::OneToThree},
    {"JustUnderSeven", 419.99, DurationBucket::FiveToSeven},
    {"Seven", 420.0, DurationBucket::SevenPlus},
    {"Zero", 0.0, DurationBucket::UnderOne},
    {"Absent", std::nullopt, std::nullopt},
    {"NaN", std::nan(""), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Vocabulary, DurationBuckets, testing::ValuesIn(kDurationCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct LoudnessCase {
    const char* name;
    std::optional<double> lufs;
    std::optional<LufsBucket> expected;
};

class LoudnessMembership : public testing::TestWithParam<LoudnessCase> {};

TEST_P(LoudnessMembership, EachValueInExactlyOneBucket)
{
    std::optional<LufsBucket> found;
    for (LufsBucket bucket : allLufsBuckets()) {
        if (lufsBucketContains(bucket, GetParam().lufs)) {
            // A bucket found earlier in the loop means that the ranges overlap at this value.
            EXPECT_FALSE(found) << "in two buckets";
            found = bucket;
        }
    }
    EXPECT_EQ(found, GetParam().expected);
}

// The lower bound is inclusive here as well: -11.0 is Moderate, and -11.01 drops to Dynamic.
const LoudnessCase kLoudnessCases[] = {
    {"MinusSeven", -7.0, LufsBucket::VeryLoud},
    {"MinusNine", -9.0, LufsBucket::Loud},
    {"MinusEleven", -11.0, LufsBucket::Moderate},
    {"JustBelowMinusEleven", -11.01, LufsBucket::Dynamic},
    {"Absent", std::nullopt, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Vocabulary, LoudnessMembership, testing::ValuesIn(kLoudnessCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct BpmCase {
    const char* name;
    std::optional<double> bpm;
    // Empty when no bucket is expected; the title of such a row is not read.
    std::optional<qint64> low;
    const char16_t* title;
};

class BpmBuckets : public testing::TestWithParam<BpmCase> {};

TEST_P(BpmBuckets, LowerBoundAndTitle)
{
    const std::optional<BpmBucket> bucket = BpmBucket::forBpm(GetParam().bpm);
    // Has to stop the test on a mismatch, because the block below dereferences the expected bound
    // whenever a bucket came back.
    ASSERT_EQ(bucket.has_value(), GetParam().low.has_value());
    if (bucket) {
        EXPECT_EQ(bucket->low, *GetParam().low);
        EXPECT_EQ(bucket->title(), QString::fromUtf16(GetParam().title));
    }
}

// Buckets are five wide and start at the multiple of five at or below the value, so 124.99 gives
// 120 and -0.5 gives -5, not 0. The title runs from the bound to the bound plus 4. NaN, infinities
// and values beyond the 64-bit integer range, such as 1e300 and -1e19, have no bucket.
const BpmCase kBpmCases[] = {
    {"Zero", 0.0, 0, u"0\u20134"},
    {"NegativeHalf", -0.5, -5, u"-5\u2013-1"},
    {"JustBelowBound", 124.99, 120, u"120\u2013124"},
    {"OnBound", 125.0, 125, u"125\u2013129"},
    {"Whole", 120.0, 120, u"120\u2013124"},
    {"Absent", std::nullopt, std::nullopt, u""},
    {"NaN", std::nan(""), std::nullopt, u""},
    {"Infinity", std::numeric_limits<double>::infinity(), std::nullopt, u""},
    {"MinusInfinity", -std::numeric_limits<double>::infinity(), std::nullopt, u""},
    {"Overflow", 1e300, std::nullopt, u""},
    {"NegativeOverflow", -1e19, std::nullopt, u""},
};

INSTANTIATE_TEST_SUITE_P(Vocabulary, BpmBuckets, testing::ValuesIn(kBpmCases),
                         [](const auto& p) { return std::string(p.param.name); });

struct ParseCase {
    const char* name;
    const char16_t* text;
    bool parses;
};

class RawValueParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(RawValueParsing, ExactAndCaseSensitive)
{
    const QString text = QString::fromUtf16(GetParam().text);
    // One accepting parser is enough, so a row shows that the text is known, not which parser took
    // it.
    const bool parsed = actionFilterFromRawValue(text) || durationBucketFromRawValue(text) ||
                        playedFilterFromRawValue(text);
    EXPECT_EQ(parsed, GetParam().parses);
}

const ParseCase kParseCases[] = {
    {"ActionFilter", u"notAnalysed", true},
    {"ActionFilterWithZ", u"notAnalyzed", false},
    {"ActionFilterOtherCapital", u"NoBpm", false},
    {"Duration", u"Under 1:00", true},
    {"DurationLowerCase", u"under 1:00", false},
    {"DurationEnDash", u"1:00\u20133:00", true},
    {"DurationHyphen", u"1:00-3:00", false},
    {"Played", u"Never played", true},
    {"PlayedOtherCapital", u"Never Played", false},
    {"Empty", u"", false},
};

INSTANTIATE_TEST_SUITE_P(Vocabulary, RawValueParsing, testing::ValuesIn(kParseCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(VocabularyTexts, RawValuesRoundTripAndTitlesDiffer)
{
    for (ActionFilter filter : allActionFilters()) {
        EXPECT_EQ(actionFilterFromRawValue(rawValue(filter)), filter);
    }
    // The title is spelled with a z and the raw value with an s, so neither can stand in for the
    // other.
    EXPECT_EQ(title(ActionFilter::NotAnalysed), QStringLiteral("Not Analyzed"));
    EXPECT_EQ(title(ActionFilter::OwnWorkNotSubmitted),
              QString::fromUtf16(u"Own Work \u2013 Not Submitted"));
    // The second argument is a play count: 0 is never played, and 3 counts as played.
    EXPECT_TRUE(playedFilterMatches(PlayedFilter::NeverPlayed, 0));
    EXPECT_FALSE(playedFilterMatches(PlayedFilter::Played, 0));
    EXPECT_TRUE(playedFilterMatches(PlayedFilter::Played, 3));
}

}  // namespace
}  // namespace quelto::library
