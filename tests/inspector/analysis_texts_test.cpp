/*
 * Checks the wording of the inspector's analysis figures, of times relative to now, and of the
 * line telling when an analysis was last attempted. The current time is passed in as an argument,
 * so the expected words do not depend on when the tests run.
 */
#include "inspector/analysis_texts.h"

#include <gtest/gtest.h>

#include <limits>

namespace quelto::inspector {
namespace {

QString q(const char* text) { return QString::fromUtf8(text); }

TEST(InspectorAnalysisTexts, FiguresAsTheSectionShowsThem)
{
    // Loudness, peak and RMS figures take one decimal, the crest factor two. A missing value and
    // an infinite one, as the peak of pure silence would be, both become an en dash.
    EXPECT_EQ(lufsText(-9.04), q("-9.0 LUFS"));
    EXPECT_EQ(loudnessRangeText(6.0), q("6.0 LU"));
    EXPECT_EQ(truePeakText(-0.96), q("-1.0 dBFS"));
    EXPECT_EQ(rmsText(-11.5), q("-11.5 dB"));
    EXPECT_EQ(crestFactorText(4.5), q("4.50"));
    EXPECT_EQ(lufsText(std::nullopt), q("\u2013"));
    EXPECT_EQ(truePeakText(-std::numeric_limits<double>::infinity()), q("\u2013"));
}

TEST(InspectorAnalysisTexts, RelativeTimesInWords)
{
    const QDateTime now(QDate(2026, 12, 13), QTime(15, 0), Qt::LocalTime);
    struct Case {
        qint64 secondsBefore;
        const char* text;
    };
    // Days go by the calendar: 20 hours before 15:00 is 19:00 the evening before, hence
    // "yesterday". Months go by length: 45 days back is 29 October, two calendar months earlier,
    // yet reads "last month".
    const Case cases[] = {
        {10, "now"},
        {60, "1 minute ago"},
        {5 * 60, "5 minutes ago"},
        {3 * 3600, "3 hours ago"},
        {20 * 3600, "yesterday"},
        {3 * 86400, "3 days ago"},
        {8 * 86400, "last week"},
        {21 * 86400, "3 weeks ago"},
        {45 * 86400, "last month"},
        {100 * 86400, "3 months ago"},
        {400 * 86400, "last year"},
        {1200 * 86400, "3 years ago"},
        {-2 * 3600, "in 2 hours"},
        {-86400, "tomorrow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The sign is turned round, so a negative secondsBefore lies in the future.
        EXPECT_EQ(relativeTimeText(now.addSecs(-c.secondsBefore), now), q(c.text));
    }
}

TEST(InspectorAnalysisTexts, OnlyStrictTimestampsGiveALastAttemptedLine)
{
    // A fixed midday: an hour before is then the same calendar day (at 00:30 it would read
    // "yesterday").
    const QDateTime now(QDate(2026, 12, 13), QTime(12, 0), Qt::LocalTime);
    // 3700 seconds is 100 more than an hour and still reads as 1 hour. The conversion to UTC makes
    // toString() end in Z; without a zone the text would be refused, as below.
    const QString anHourAgo = now.toUTC().addSecs(-3700).toString(Qt::ISODate);
    ASSERT_TRUE(lastAttemptedText(anHourAgo, now));
    EXPECT_EQ(*lastAttemptedText(anHourAgo, now), q("Last attempted: 1 hour ago"));
    // These lack, in turn, the time, the T, the seconds and the zone; the last two are no
    // timestamps at all.
    for (const char* lenient : {"2025-03-14", "2025-03-14 10:00:00Z", "2025-03-14T10:00Z",
                                "2025-03-14T10:00:00", "yesterday", ""}) {
        SCOPED_TRACE(lenient);
        EXPECT_FALSE(lastAttemptedText(q(lenient), now));
    }
    EXPECT_TRUE(parseStrictIsoTimestamp(q("2025-03-14T10:00:00.250+02:00")));
    EXPECT_FALSE(lastAttemptedText(std::nullopt, now));
}

}  // namespace
}  // namespace quelto::inspector
