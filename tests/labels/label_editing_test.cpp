/*
 * Checks the label editing helpers on values held in memory, with no database behind them. The
 * draft tests copy one base record, change chosen fields and look at the column diff or at the
 * rebased result. Further tests feed typed text to the number, link and record builders, and small
 * track lists to the functions that derive genres, band means and captions. Two rules for matching
 * a track to a label appear here, one that trims the track's label text and one that does not, so
 * the padded names in the test data matter.
 */
#include "labels/label_editing.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/process_locale.h"

namespace quelto::labels {
namespace {

// Genre and rating are set so that a test can tell a carried-over value from a default. Tests that
// compare records copy one result instead of calling this twice.
Label stored()
{
    Label label = Label::autoCreatedNamed(QStringLiteral("Apex"), QStringLiteral("2026-01-01T00:00:00Z"));
    label.genres = QStringLiteral("House");
    label.rating = 2;
    return label;
}

TEST(LabelDraftTest, ChangedColumnsListOnlyEditedFields)
{
    const Label base = stored();
    Label draft = base;
    EXPECT_TRUE(changedLabelColumns(base, draft).isEmpty());
    // Blanks alone count as an edit: the diff does not trim them, and the value comes out exactly
    // as typed.
    draft.notes = QStringLiteral("  ");
    draft.tempoLow = 120;
    draft.updatedAt = QStringLiteral("2027-01-01T00:00:00Z");  // bookkeeping, never an edit
    const LabelColumnChanges changes = changedLabelColumns(base, draft);
    // The notes were set before the tempo, yet tempo_low comes first, so the order belongs to the
    // diff and not to the order of assignment. Each value sits at the index of its column.
    EXPECT_EQ(changes.columns, (QStringList{QStringLiteral("tempo_low"), QStringLiteral("notes")}));
    // An assertion that stops the test, because the next lines index both elements.
    ASSERT_EQ(changes.values.size(), 2u);
    EXPECT_EQ(changes.values[0], storage::DbValue(qint64(120)));
    EXPECT_EQ(changes.values[1], storage::DbValue(QStringLiteral("  ")));
}

// A newer stored record (a rating from the row menu, a merged genre) reaches the fields the
// user left alone; edited fields keep the edit.
TEST(LabelDraftTest, RebaseKeepsEditsAndTakesStoredValuesElsewhere)
{
    const Label base = stored();
    Label draft = base;
    draft.notes = QStringLiteral("mine");
    // Both sides moved away from the base rating of 2, the draft to 4 and the stored record to 5.
    // The edit wins, so 4 is expected.
    draft.rating = 4;
    Label newer = base;
    newer.genres = QStringLiteral("House, Techno");
    newer.rating = 5;
    // The draft still has the base timestamp, so the rebased record must take this one.
    newer.updatedAt = QStringLiteral("2026-02-01T00:00:00Z");
    const Label rebased = rebaseLabelDraft(base, draft, newer);
    EXPECT_EQ(rebased.genres, QStringLiteral("House, Techno"));
    EXPECT_EQ(rebased.notes, QStringLiteral("mine"));
    EXPECT_EQ(rebased.rating, 4);
    EXPECT_EQ(rebased.updatedAt, newer.updatedAt);
}

TEST(LabelDraftTest, TextBindings)
{
    EXPECT_EQ(optionalTextFromEdit(QString()), std::nullopt);
    // Only empty text means no value; a single space is kept as text.
    EXPECT_EQ(optionalTextFromEdit(QStringLiteral(" ")), QStringLiteral(" "));
    // A sign and leading zeros are accepted, while surrounding spaces, fractions, group separators
    // and trailing letters give no value. The last two rows straddle the qint64 limit: the maximum
    // parses, and one more gives no value instead of wrapping.
    struct Case {
        const char* text;
        std::optional<qint64> value;
    } cases[] = {
        {"120", 120}, {"+5", 5}, {"-3", -3}, {"0", 0}, {"007", 7}, {" 120 ", std::nullopt},
        {"12.5", std::nullopt}, {"1,000", std::nullopt}, {"12a", std::nullopt},
        {"-", std::nullopt}, {"", std::nullopt}, {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(optionalWholeNumberFromEdit(QString::fromUtf8(c.text)), c.value) << c.text;
    }
    EXPECT_EQ(wholeNumberText(7), QStringLiteral("7"));
    EXPECT_EQ(wholeNumberText(std::nullopt), QString());
}

TEST(LabelDraftTest, MailtoLink)
{
    // Outer spaces are trimmed before the link is built. A word without an @ gives no link, just
    // as an absent address does.
    EXPECT_EQ(mailtoURL(QStringLiteral(" demo@apex.example ")),
              QUrl(QStringLiteral("mailto:demo@apex.example")));
    EXPECT_EQ(mailtoURL(QStringLiteral("nobody")), std::nullopt);
    EXPECT_EQ(mailtoURL(std::nullopt), std::nullopt);
}

// A null argument leaves the field unset, which differs from setting it to an empty string.
storage::Track track(const char* label, const char* genre = nullptr)
{
    storage::Track t;
    if (label) {
        t.label = QString::fromUtf8(label);
    }
    if (genre) {
        t.genre = QString::fromUtf8(genre);
    }
    return t;
}

TEST(LabelDerivedTest, SuggestionsDedupeIgnoringCaseTrackGenresFirstAndSort)
{
    // "Breaks" occurs in three spellings, and the first track's one survives, trimmed. A track's
    // genre stays whole, so "Drum, Bass" is one suggestion, while the label's own list is split at
    // commas. The sort ignores case, otherwise "acid" would come after "House".
    const std::vector<storage::Track> tracks = {track("x", " Breaks "), track("x", "breaks"),
                                                track("x", "Drum, Bass")};
    Label l = stored();
    l.genres = QStringLiteral("acid, BREAKS, House");
    EXPECT_EQ(labelGenreSuggestions(tracks, {l}),
              (QStringList{QStringLiteral("acid"), QStringLiteral("Breaks"),
                           QStringLiteral("Drum, Bass"), QStringLiteral("House")}));
}

TEST(LabelDerivedTest, LockedGenresFollowTheUntrimmedLabelRule)
{
    // Case is ignored but outer space is not: "APEX" matches, " Apex" does not, so "Dub" stays
    // out. The third track matches but has no genre to add. Results come back trimmed and in lower
    // case.
    const std::vector<storage::Track> tracks = {track("APEX", " Techno "), track(" Apex", "Dub"),
                                                track("apex")};
    EXPECT_EQ(lockedGenresOfLabel(tracks, QStringLiteral("Apex")),
              QSet<QString>{QStringLiteral("techno")});
}

TEST(LabelDerivedTest, BandMeansUseTheTrimmedRuleAndEachBandItsOwnTracks)
{
    // Here " apex\n" does match, unlike in the locked genres. Low is (0.2 + 0.4) / 2 = 0.3, mid is
    // 0.4 from the one track that has it, and the 9 of "Other" is left out.
    std::vector<storage::Track> tracks = {track(" apex\n"), track("Apex"), track("Other")};
    tracks[0].bandLow = 0.2;
    tracks[0].bandMid = 0.4;
    tracks[1].bandLow = 0.4;
    tracks[2].bandLow = 9;
    const BandMeans means = labelBandMeans(tracks, QStringLiteral("Apex"));
    EXPECT_DOUBLE_EQ(means.low, 0.3);
    EXPECT_DOUBLE_EQ(means.mid, 0.4);
    EXPECT_DOUBLE_EQ(means.high, 0);
    // A band without data has mean 0, and a ratio of zero has no decibel value, so there is no
    // deviation to show.
    EXPECT_EQ(bandDeviationDb(means.high, 0.3), std::nullopt);
}

TEST(LabelDerivedTest, Texts)
{
    // The values are power ratios: 10 · log10(0.6 / 0.3) is about 3.01, shown as +3.0. A factor of
    // 20 would give 6.0.
    EXPECT_EQ(deviationText(*bandDeviationDb(0.6, 0.3)), QStringLiteral("+3.0 dB"));
    EXPECT_EQ(deviationText(*bandDeviationDb(0.15, 0.3)), QStringLiteral("-3.0 dB"));
    EXPECT_EQ(deviationText(*bandDeviationDb(0.3, 0.3)), QStringLiteral("+0.0 dB"));
    {
        QUELTO_WITH_COMMA_LOCALE(locale);
        // The decimal sign must remain a point whatever the process locale uses.
        EXPECT_EQ(deviationText(1.2), QStringLiteral("+1.2 dB"));
        EXPECT_EQ(deviationText(*bandDeviationDb(0.15, 0.3)), QStringLiteral("-3.0 dB"));
    }
    EXPECT_EQ(trackCountLine(1), QStringLiteral("1 track in your library on this label"));
    EXPECT_EQ(trackCountLine(0), QStringLiteral("0 tracks in your library on this label"));
    // The count is written without a group separator.
    EXPECT_EQ(trackCountLine(1200), QStringLiteral("1200 tracks in your library on this label"));
    EXPECT_EQ(profileCaption(1), QStringLiteral("Median from 1 track"));
    EXPECT_EQ(profileCaption(2), QStringLiteral("Median from 2 tracks"));
    // The spread joins the caption from three tracks on; one and two tracks show the median alone.
    EXPECT_EQ(profileCaption(3), QStringLiteral("Median + ±1σ from 3 tracks"));
}

TEST(NewLabelTest, DuplicateNameIsTrimmedAndIgnoresCase)
{
    const QStringList names = {QStringLiteral("Apex Records"), QStringLiteral("Gone")};
    EXPECT_TRUE(isDuplicateLabelName(QStringLiteral("  apex RECORDS "), names));
    EXPECT_TRUE(isDuplicateLabelName(QStringLiteral("gone"), names));
    // The whole name has to match, so a leading part of "Apex Records" is free to use. Blank text
    // is not reported as a duplicate either.
    EXPECT_FALSE(isDuplicateLabelName(QStringLiteral("Apex"), names));
    EXPECT_FALSE(isDuplicateLabelName(QStringLiteral("   "), names));
}

TEST(NewLabelTest, TempoText)
{
    // Unlike optionalWholeNumberFromEdit, this parser trims, so " 120 " gives 120. A unit after
    // the number or a value beyond qint64 still gives none.
    struct Case {
        const char* text;
        std::optional<qint64> value;
    } cases[] = {{" 120 ", 120}, {"+120", 120}, {"-5", -5}, {"12.5", std::nullopt},
                 {"120 bpm", std::nullopt}, {"", std::nullopt},
                 {"99999999999999999999", std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(tempoFromText(QString::fromUtf8(c.text)), c.value) << c.text;
    }
}

TEST(NewLabelTest, RecordFromInput)
{
    NewLabelInput input;
    input.name = QStringLiteral("  Apex  ");
    input.location = QStringLiteral("   ");
    // Only the outer spaces go; the double space inside the name is kept.
    input.labelOwner = QStringLiteral(" Jo  Doe ");
    input.websiteURL = QStringLiteral(" apex.example ");
    input.submissionURL = QStringLiteral("HTTP://apex.example/demo");
    // The low end is above the high end, and both are stored as given, neither swapped nor
    // refused.
    input.tempoLow = QStringLiteral("130");
    input.tempoHigh = QStringLiteral("120");
    // Above the scale, so the record gets the top rating of 5.
    input.rating = 9;
    const Label label = newLabelFromInput(input, LabelId{QStringLiteral("ID")},
                                          QStringLiteral("2026-12-14T00:00:00Z"));
    EXPECT_EQ(label.name, QStringLiteral("Apex"));
    EXPECT_EQ(label.location, std::nullopt);
    EXPECT_EQ(label.labelOwner, QStringLiteral("Jo  Doe"));
    EXPECT_EQ(label.websiteURL, QStringLiteral("https://apex.example"));
    EXPECT_EQ(label.submissionURL, QStringLiteral("HTTP://apex.example/demo"));
    EXPECT_EQ(label.tempoLow, 130);
    EXPECT_EQ(label.tempoHigh, 120);
    EXPECT_EQ(label.rating, 5);
    EXPECT_EQ(label.submissionStatus, QStringLiteral("pending"));
    EXPECT_EQ(label.labelType, std::nullopt);
    EXPECT_FALSE(label.autoCreated);
    EXPECT_EQ(label.createdAt, label.updatedAt);
}

}  // namespace
}  // namespace quelto::labels
