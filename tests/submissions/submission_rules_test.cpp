/*
 * Checks the functions that turn submission data into what the user sees or what gets stored: link
 * text, summary lines, derived status, dates and emptied edit fields. Everything is built in
 * memory, without a database or a window. The link and status tests run tables of cases under
 * SCOPED_TRACE, so that a failure names its row. Dates are followed both ways, from stored text to
 * a picker value and back to stored text.
 */
#include "submissions/submission_rules.h"

#include <gtest/gtest.h>

#include "submissions/submission_summaries.h"
#include "values/link_address.h"

namespace quelto::submissions {
namespace {

using namespace Qt::StringLiterals;
using storage::Submission;
using storage::SubmissionStatus;

// Sets only the ids and the status. Dates and the deletion mark keep their defaults, and a test
// that needs them sets them itself.
Submission submission(const QString& id, const QString& track, const QString& label,
                      SubmissionStatus status)
{
    Submission s;
    s.id = storage::SubmissionId{id};
    s.trackId = storage::TrackId{track};
    s.labelId = storage::LabelId{label};
    s.status = status;
    return s;
}

labels::Label label(const QString& id, const QString& name)
{
    labels::Label l;
    l.id = storage::LabelId{id};
    l.name = name;
    return l;
}

struct LinkCase {
    const char* name;
    // None means no link was stored at all, which differs from an empty text, though both must
    // give no link.
    std::optional<QString> typed;
    std::optional<QString> url;  // the URL's text, none when no URL
};

TEST(SubmissionLinks, NormalisedAsTheUserMeantThem)
{
    const LinkCase cases[] = {
        {"none", std::nullopt, std::nullopt},
        {"empty", u""_s, std::nullopt},
        {"blanks and breaks", u"  \n\t \r\n"_s, std::nullopt},
        {"no scheme", u"soundcloud.com/me/demo"_s, u"https://soundcloud.com/me/demo"_s},
        {"trimmed", u" \n https://x.io/a \n"_s, u"https://x.io/a"_s},
        {"capital scheme kept", u"HTTPS://X.io/A"_s, u"HTTPS://X.io/A"_s},
        {"mixed http kept", u"HtTp://x.io"_s, u"HtTp://x.io"_s},
        {"other scheme prefixed", u"ftp://files.x.io/a"_s, u"https://ftp://files.x.io/a"_s},
        {"mailto prefixed", u"mailto:me@x.io"_s, u"https://mailto:me@x.io"_s},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> text = normalizedLinkText(c.typed);
        const std::optional<QUrl> url = normalizedLinkURL(c.typed);
        // The text and the URL function must agree that there is nothing to link to.
        if (!c.url) {
            EXPECT_FALSE(text);
            EXPECT_FALSE(url);
            continue;
        }
        EXPECT_EQ(text, c.url);
        if (QString(*c.url).startsWith(u"https://ftp://"_s) ||
            QString(*c.url).startsWith(u"https://mailto:"_s)) {
            continue;  // whether these parse is the URL parser's business
        }
        ASSERT_TRUE(url);
        EXPECT_EQ(url->host().toLower(), QUrl(*c.url).host().toLower());
    }
    EXPECT_FALSE(normalizedLinkURL(u"two words"_s));  // the parser refuses inner spaces
}

TEST(SubmissionSummaries, ForTrackKeepsLiveOnesInOrder)
{
    Submission deleted = submission(u"C"_s, u"T1"_s, u"L1"_s, SubmissionStatus::Draft);
    deleted.deletedAt = u"2026-01-01T00:00:00Z"_s;
    const std::vector<Submission> all = {
        submission(u"A"_s, u"T1"_s, u"L1"_s, SubmissionStatus::Draft),
        submission(u"B"_s, u"t1"_s, u"L1"_s, SubmissionStatus::Draft),
        deleted,
        submission(u"D"_s, u"T1"_s, u"L2"_s, SubmissionStatus::Released),
    };
    // B drops out because "t1" is not "T1" (ids are case-sensitive), and C because it is deleted.
    // A and D stay in their input order.
    const std::vector<Submission> kept = submissionsForTrack(u"T1"_s, all);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id.value, u"A"_s);
    EXPECT_EQ(kept[1].id.value, u"D"_s);
    EXPECT_TRUE(submissionsForTrack(u"T9"_s, all).empty());
}

TEST(SubmissionSummaries, TextSortsCapitalsFirstAndKeepsDuplicates)
{
    const std::vector<labels::Label> labels = {label(u"L1"_s, u"apex"_s), label(u"L2"_s, u"Zed"_s)};
    const std::vector<Submission> list = {
        submission(u"A"_s, u"T"_s, u"L1"_s, SubmissionStatus::Draft),
        submission(u"B"_s, u"T"_s, u"GONE"_s, SubmissionStatus::Submitted),
        submission(u"C"_s, u"T"_s, u"L2"_s, SubmissionStatus::Accepted),
        submission(u"D"_s, u"T"_s, u"L2"_s, SubmissionStatus::Accepted),
    };
    EXPECT_EQ(submissionSummaryLine(list[1], labels), u"Unknown Label (submitted)"_s);
    // The finished lines are sorted, not the submissions: "U" (0x55) comes before "Z" (0x5A), and
    // both before "a" (0x61). The two equal Zed lines from C and D both stay.
    EXPECT_EQ(submissionSummaryText(list, labels),
              u"Unknown Label (submitted)\nZed (accepted)\nZed (accepted)\napex (draft)"_s);
    // An empty and a null QString compare equal, so this asks only that there is no text.
    EXPECT_EQ(submissionSummaryText({}, labels), QString());
}

TEST(SubmissionSummaries, CodePointOrderAboveTheBasicPlane)
{
    // U+FF5E sorts after U+1F3B5 in UTF-16 units but before it by code point.
    const std::vector<labels::Label> labels = {label(u"L1"_s, u"\U0001F3B5"_s),
                                               label(u"L2"_s, u"\uFF5E"_s)};
    const std::vector<Submission> list = {
        submission(u"A"_s, u"T"_s, u"L1"_s, SubmissionStatus::Draft),
        submission(u"B"_s, u"T"_s, u"L2"_s, SubmissionStatus::Draft),
    };
    // U+1F3B5 is stored as the pair D83C DFB5, and D83C is below FF5E, so a plain QString
    // comparison would put it first. By code point, FF5E is below 1F3B5.
    EXPECT_EQ(submissionSummaryText(list, labels), u"\uFF5E (draft)\n\U0001F3B5 (draft)"_s);
}

TEST(SubmissionRules, DerivedStatusFollowsTheMilestones)
{
    struct Case {
        const char* name;
        bool submitted, responded, accepted, released, rejected;
        SubmissionStatus expected;
    };
    // The order of precedence is released, accepted, rejected, responded, submitted, draft. The
    // rejected mark counts only once there is a response, so a submitted entry with the mark alone
    // stays Submitted.
    const Case cases[] = {
        {"nothing", false, false, false, false, false, SubmissionStatus::Draft},
        {"submitted", true, false, false, false, false, SubmissionStatus::Submitted},
        {"rejected mark alone", true, false, false, false, true, SubmissionStatus::Submitted},
        {"responded", true, true, false, false, false, SubmissionStatus::Responded},
        {"rejected", true, true, false, false, true, SubmissionStatus::Rejected},
        {"accepted beats the mark", true, true, true, false, true, SubmissionStatus::Accepted},
        {"released alone", false, false, false, true, false, SubmissionStatus::Released},
        {"released beats all", true, true, true, true, true, SubmissionStatus::Released},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored status is left at its default, so the result has to come from the dates and
        // the mark.
        Submission s;
        const QString any = u"x"_s;  // presence counts, not the text
        if (c.submitted) s.submittedAt = any;
        if (c.responded) s.responseAt = any;
        if (c.accepted) s.acceptedAt = any;
        if (c.released) s.releaseDate = any;
        EXPECT_EQ(derivedStatus(s, c.rejected), c.expected);
    }
}

TEST(SubmissionRules, OnlyStrictInternetDateTimesAreDates)
{
    EXPECT_TRUE(parseInternetDateTime(u"2025-03-14T09:26:53Z"));
    EXPECT_TRUE(parseInternetDateTime(u"2025-03-14T09:26:53+02:00"));
    // Seconds and an offset are required and fractions are refused. "2025-02-30T09:26:53Z" has the
    // right shape but names a day that does not exist.
    for (const char16_t* loose : {u"2025-03-14", u"2025-03-14T09:26:53", u"2025-03-14T09:26Z",
                                  u"2025-03-14 09:26:53Z", u"2025-03-14T09:26:53.5Z",
                                  u"2025-02-30T09:26:53Z", u"next week"}) {
        EXPECT_FALSE(parseInternetDateTime(QStringView(loose))) << QStringView(loose).toString().toStdString();
    }
    // Text that is no full date-time is shown just as it was stored.
    EXPECT_EQ(displayDate(u"2025-03-14"_s), u"2025-03-14"_s);
    EXPECT_EQ(displayDate(u"someday"_s), u"someday"_s);
    // The day shown is the local one: 12:00 UTC on 14 March is already 01:00 on 15 March at
    // UTC+13. Hence the expected value is converted too, and the locale is fixed.
    const QLocale c = QLocale::c();
    EXPECT_EQ(displayDate(u"2025-03-14T12:00:00Z"_s, c),
              c.toString(QDateTime(QDate(2025, 3, 14), QTime(12, 0), Qt::UTC).toLocalTime().date(),
                         QLocale::ShortFormat));
}

TEST(SubmissionRules, PickingADateKeepsTheStoredTimeOfDay)
{
    const QString stored = u"2025-03-14T09:26:53Z"_s;
    const QDateTime local = pickerDateTime(stored);
    // Only the day moves. In a UTC zone the result is 2025-03-17T09:26:53Z. The checks compare
    // local times, since that is what the picker shows, while the stored text is UTC and ends in
    // Z.
    const QString picked = milestoneWithDate(stored, local.date().addDays(3));
    const QDateTime back = *parseInternetDateTime(picked);
    EXPECT_TRUE(picked.endsWith(u'Z'));
    EXPECT_EQ(back.toLocalTime().time(), local.time());
    EXPECT_EQ(back.toLocalTime().date(), local.date().addDays(3));
    // An unparsable milestone shows now in its picker.
    EXPECT_LE(qAbs(pickerDateTime(u"garbage"_s).secsTo(QDateTime::currentDateTime())), 5);
    // A missing milestone behaves the same way. The five seconds allow for the clock being read
    // twice.
    EXPECT_LE(qAbs(pickerDateTime(std::nullopt).secsTo(QDateTime::currentDateTime())), 5);
}

TEST(SubmissionRules, EmptiedTextStoresNoneAndSpacesStay)
{
    EXPECT_EQ(optionalFromEdit(QString()), std::nullopt);
    EXPECT_EQ(optionalFromEdit(u""_s), std::nullopt);
    // Blanks count as content here, unlike in links, where they are trimmed away.
    EXPECT_EQ(optionalFromEdit(u"  "_s), std::optional<QString>(u"  "_s));
}

}  // namespace
}  // namespace quelto::submissions
