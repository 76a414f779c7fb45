/*
 * Checks the rules behind the track form: reading and showing field texts, telling unsaved edits
 * from stored values, and merging a row that is published again into a draft. A draft is a whole
 * Track compared by value with the stored one, so no flag records that the user typed something.
 * The rest covers the suggestion lists built from the library, the store links and web search, and
 * the placement of the help popover.
 */
#include "inspector/track_form.h"

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

#include <QUrlQuery>
#include <cmath>
#include <limits>

#include "library/tag_names.h"

namespace quelto::inspector {
namespace {

using storage::Track;

QString q(const char* text) { return QString::fromUtf8(text); }

TEST(InspectorFieldText, BpmTextIsReadStrictly)
{
    struct Case {
        const char* text;
        std::optional<double> stored;
    };
    // Comma and point both serve as the decimal separator, but only one may appear. Spaces are
    // refused rather than trimmed, and at most one sign is taken. "1e400" is well formed but
    // overflows a double, so it gives none, like "inf" and "nan".
    const Case cases[] = {
        {"128,5", 128.5}, {"128.5", 128.5}, {"128", 128.0},   {"+128", 128.0},  {"-3", -3.0},
        {"1e2", 100.0},   {".5", 0.5},      {" 128", {}},     {"128 ", {}},     {"12a", {}},
        {"", {}},         {"inf", {}},      {"nan", {}},      {"1e400", {}},    {"+-1", {}},
        {"++1", {}},      {"1,2,3", {}},    {"0x10", {}},     {"+", {}},        {"128.", 128.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseBpmText(q(c.text)), c.stored);
    }
}

TEST(InspectorFieldText, BpmIsShownWholeOrWithOneDecimal)
{
    struct Case {
        std::optional<double> bpm;
        const char* text;
    };
    // Only a value that is whole before rounding loses its decimal: 128.0 gives "128", while
    // 127.95 rounds to "128.0". -0.25 is exact in binary and the tie goes to the even digit. 1e20
    // is whole but beyond a 64-bit integer, and keeps its decimal.
    const Case cases[] = {
        {128.0, "128"}, {128.5, "128.5"}, {127.95, "128.0"}, {std::nullopt, ""},
        {-0.25, "-0.2"}, {1e20, "100000000000000000000.0"},
        {std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bpmText(c.bpm), q(c.text));
    }
}

TEST(InspectorFieldText, YearTakesASignAndDigitsOnly)
{
    EXPECT_EQ(parseYearText(q("+2001")), 2001);
    EXPECT_EQ(parseYearText(q("-5")), -5);
    EXPECT_EQ(parseYearText(q("2019")), 2019);
    // The last one is digits only but too large for an int, so it must give none and not a wrapped
    // year.
    for (const char* bad : {"2001 ", " 2001", "", "20o1", "+", "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(parseYearText(q(bad)), std::nullopt);
    }
    EXPECT_EQ(yearText(2019), q("2019"));
    EXPECT_EQ(yearText(std::nullopt), QString());
}

// Only an empty text means no value. Blanks count as content and are not trimmed, so what the user
// types is what is kept.
TEST(InspectorFieldText, OptionalTextKeepsSpacesAndEmptyMeansNone)
{
    EXPECT_EQ(optionalText(QString()), std::nullopt);
    EXPECT_EQ(optionalText(q("  ")), q("  "));
    EXPECT_EQ(optionalText(q(" Night ")), q(" Night "));
}

TEST(InspectorFieldText, CamelotFollowsTheKeyText)
{
    // A musical key is translated, and a text already in Camelot form is brought to upper case.
    // Text that is not recognised gives none, so the field can hold anything without a wrong code
    // beside it.
    EXPECT_EQ(camelotText(q("Am")), q("8A"));
    EXPECT_EQ(camelotText(q("8a")), q("8A"));
    EXPECT_EQ(camelotText(q("C")), std::nullopt);
    EXPECT_EQ(camelotText(q("hello")), std::nullopt);
    EXPECT_EQ(camelotText(std::nullopt), std::nullopt);
}

class InspectorForm : public ::testing::Test {
protected:
    // Returns a new copy at each call, so a test can edit its draft and still compare with an
    // untouched row.
    static Track stored()
    {
        Track t;
        t.id = storage::TrackId{q("a")};
        t.title = q("Night Drive");
        t.artist = q("A");
        t.bpm = 120;
        t.year = 2020;
        t.notes = q("keep");
        return t;
    }
};

TEST_F(InspectorForm, EachOfTheTenFieldsCountsAsAnUnsavedChange)
{
    // One edit for each field, covering a changed, a newly set and a cleared value. Each runs on a
    // new draft, so a field left out of the comparison cannot hide behind another; the trace gives
    // its index.
    const std::function<void(Track&)> edits[] = {
        [](Track& t) { t.title = q("x"); },        [](Track& t) { t.artist.reset(); },
        [](Track& t) { t.album = q("x"); },        [](Track& t) { t.label = q("x"); },
        [](Track& t) { t.genre = q("x"); },        [](Track& t) { t.year = 2021; },
        [](Track& t) { t.bpm = 120.5; },           [](Track& t) { t.musicalKey = q("Am"); },
        [](Track& t) { t.mixType = q("Dub"); },    [](Track& t) { t.remixers = q("B"); },
    };
    for (size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(i);
        Track draft = stored();
        edits[i](draft);
        EXPECT_TRUE(hasUnsavedMetadataChanges(draft, stored()));
    }
    // Notes, rating, links and artwork are outside the ten fields, so changing them must not raise
    // the unsaved state.
    Track other = stored();
    other.notes = q("changed");
    other.starRating = 4;
    other.soundcloudURL = q("x");
    other.artworkPath = q("artwork/a.jpg");
    EXPECT_FALSE(hasUnsavedMetadataChanges(other, stored()));
    Track nan = stored();
    nan.bpm = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(hasUnsavedMetadataChanges(nan, nan));  // not a number equals nothing
}

TEST_F(InspectorForm, TypingBackToTheStoredValueIsNoChange)
{
    Track draft = stored();
    draft.title = q("Night Driv");
    draft.title = q("Night Drive");
    // "120,0" reads as 120.0 and equals the stored 120: the parsed value counts, not the way it
    // was typed.
    draft.bpm = parseBpmText(q("120,0"));
    EXPECT_FALSE(hasUnsavedMetadataChanges(draft, stored()));
}

// Only the form's own fields are copied back from the stored row. A note typed meanwhile is not a
// metadata edit and must not be lost.
TEST_F(InspectorForm, DiscardRestoresTheFormAndKeepsNotes)
{
    Track draft = stored();
    draft.bpm = 128;
    draft.title.reset();
    draft.notes = q("new note");
    discardMetadataEdits(draft, stored());
    EXPECT_EQ(draft.bpm, 120);
    EXPECT_EQ(draft.title, q("Night Drive"));
    EXPECT_EQ(draft.notes, q("new note"));
}

// A three-way merge: base is the row the draft started from. A field still equal to base takes the
// new value, so bpm goes from 120 to 140; the title differs from base and stays "Edited".
TEST_F(InspectorForm, ARepublishMovesOnlyUntouchedFields)
{
    const Track base = stored();
    Track draft = base;
    draft.title = q("Edited");
    Track republished = base;
    republished.bpm = 140;              // an analysis result
    republished.title = q("Elsewhere");  // an edit elsewhere; the user's edit wins
    republished.genre = q("House");
    followRepublishedRow(draft, base, republished);
    EXPECT_EQ(draft.bpm, 140);
    EXPECT_EQ(draft.genre, q("House"));
    EXPECT_EQ(draft.title, q("Edited"));
    // The comparison is now with the new row, and the kept title still differs from it.
    EXPECT_TRUE(hasUnsavedMetadataChanges(draft, republished));
}

// Notes, each store link and the rating follow a republished row unless the user changed them
// here; the fields the form never edits (the own-work flag, analysis) always follow.
TEST_F(InspectorForm, RepublishedRowMovesEveryFieldTheUserLeftAlone)
{
    Track base;
    base.id = storage::TrackId{q("T1")};
    base.notes = q("old notes");
    base.starRating = 2;
    // linkFields() pairs each link's label with a pointer to the Track member, so the loops here
    // cover a link added to that table without a change.
    for (const LinkField& link : linkFields()) {
        base.*link.member = q("old.example/") + QString::fromLatin1(link.label);
    }
    for (const bool editedHere : {false, true}) {
        SCOPED_TRACE(editedHere ? "edited here" : "left alone");
        Track draft = base;
        if (editedHere) {
            draft.notes = q("typed here");
            draft.starRating = 5;
            for (const LinkField& link : linkFields()) {
                draft.*link.member = q("mine.example/") + QString::fromLatin1(link.label);
            }
        }
        // Taken before the merge, since followRepublishedRow() changes the draft in place.
        const Track typed = draft;
        Track republished = base;
        republished.notes = q("typed elsewhere");
        republished.starRating = 4;
        republished.isOwnWork = true;
        republished.lufsIntegrated = -9.0;
        for (const LinkField& link : linkFields()) {
            // The links are removed elsewhere, so a link the user left alone has to become empty
            // as well, not just take new text.
            republished.*link.member = std::nullopt;
        }
        followRepublishedRow(draft, base, republished);
        const Track& expected = editedHere ? typed : republished;
        EXPECT_EQ(draft.notes, expected.notes);
        EXPECT_EQ(draft.starRating, expected.starRating);
        for (const LinkField& link : linkFields()) {
            EXPECT_EQ(draft.*link.member, expected.*link.member) << link.label;
        }
        EXPECT_TRUE(draft.isOwnWork);
        EXPECT_EQ(draft.lufsIntegrated, -9.0);
        // After the merge the draft differs from the new row in notes and links only if the user
        // edited them.
        EXPECT_EQ(notesAndLinks(draft) != notesAndLinks(republished), editedHere);
    }
}

TEST(InspectorSuggestions, RankedByCountThenByNameIgnoringCase)
{
    const QCollator collator = suggestionCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    // Duplicates fold into one entry, and the more frequent value comes first: 2019 occurs twice.
    EXPECT_EQ(rankedSuggestions({q("2019"), q("2020"), q("2019")}, collator),
              (QStringList{q("2019"), q("2020")}));
    // gamma leads with two uses. Alpha and beta have one each and go by name whatever their case,
    // and the empty text is dropped.
    EXPECT_EQ(rankedSuggestions({q("beta"), q("Alpha"), q(""), q("gamma"), q("gamma")}, collator),
              (QStringList{q("gamma"), q("Alpha"), q("beta")}));
    // Two spellings of one name keep a fixed order.
    EXPECT_EQ(rankedSuggestions({q("house"), q("House")}, collator),
              rankedSuggestions({q("House"), q("house")}, collator));
}

TEST(InspectorSuggestions, ListsComeFromTheLibrary)
{
    std::vector<Track> tracks(3);
    tracks[0].genre = q("House");
    // Trimmed before counting, so this is a second use of House and puts it ahead of Techno.
    tracks[1].genre = q("  House ");
    tracks[2].genre = q("Techno");
    tracks[0].year = 2019;
    tracks[1].year = 2020;
    tracks[2].year = 2019;
    // Tempos are suggested as whole numbers: 127.5 becomes 128, 99.4 becomes 99, and infinity is
    // left out. With one use each they sort as text, so "128" comes before "99".
    tracks[0].bpm = 127.5;
    tracks[1].bpm = 99.4;
    tracks[2].bpm = std::numeric_limits<double>::infinity();
    // Artist names are split at the comma and counted together with the remixers: Bob occurs twice
    // and comes before Ann.
    tracks[0].artist = q("Ann, Bob");
    tracks[1].remixers = q("Bob");
    tracks[2].musicalKey = q(" Am ");
    const QCollator collator = suggestionCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    std::vector<SuggestedValues> values;
    std::transform(tracks.cbegin(), tracks.cend(), std::back_inserter(values), &SuggestedValues::of);
    const FormSuggestions lists =
        buildFormSuggestions(values, {q("b Label"), q("A label"), q("b Label")}, collator);
    EXPECT_EQ(lists.genres, (QStringList{q("House"), q("Techno")}));
    EXPECT_EQ(lists.years, (QStringList{q("2019"), q("2020")}));
    EXPECT_EQ(lists.bpms, (QStringList{q("128"), q("99")}));
    EXPECT_EQ(lists.remixers, (QStringList{q("Bob"), q("Ann")}));
    EXPECT_EQ(lists.keys, QStringList{q("Am")});
    // Labels come from the list passed in and are only sorted: "b Label", given twice, stays
    // twice.
    EXPECT_EQ(lists.labels, (QStringList{q("A label"), q("b Label"), q("b Label")}));
    EXPECT_EQ(mixTypeSuggestions().size(), 14);
    EXPECT_EQ(mixTypeSuggestions().front(), q("Original Mix"));
    EXPECT_EQ(mixTypeSuggestions().back(), q("Edit"));
}

TEST(InspectorLinks, AnyLinkIgnoresBlankFields)
{
    Track track;
    EXPECT_FALSE(anyLinkSet(track));
    // Spaces and a line break count as no link, so a field that merely looks empty does not pass
    // for one.
    track.spotifyURL = q("  \n ");
    EXPECT_FALSE(anyLinkSet(track));
    track.otherURL = q("example.com");
    EXPECT_TRUE(anyLinkSet(track));
}

TEST(InspectorLinks, SearchUsesTrimmedArtistAndTitle)
{
    Track track;
    EXPECT_EQ(webSearchQuery(track), QString());
    // A blank title adds nothing to the query, not even a separating space.
    track.title = q("   ");
    EXPECT_EQ(webSearchQuery(track), QString());
    track.artist = q(" Ann ");
    EXPECT_EQ(webSearchQuery(track), q("Ann"));
    track.title = q("Night + Day");
    EXPECT_EQ(webSearchQuery(track), q("Ann Night + Day"));

    const QUrl url = webSearchUrl(webSearchQuery(track));
    EXPECT_EQ(url.scheme(), q("https"));
    EXPECT_EQ(url.path(), q("/search"));
    // The plus must be written as %2B, because many servers read a bare + in a query as a space
    // and would search for something else.
    EXPECT_TRUE(url.toString(QUrl::FullyEncoded).endsWith(q("/search?q=Ann%20Night%20%2B%20Day")));
    EXPECT_EQ(QUrlQuery(url).queryItemValue(q("q"), QUrl::FullyDecoded), q("Ann Night + Day"));
    // Unescaped, & and = would start another parameter and # would begin the fragment, cutting the
    // search short.
    EXPECT_TRUE(webSearchUrl(q("a&b=c#d")).toString(QUrl::FullyEncoded).endsWith(q("q=a%26b%3Dc%23d")));
    EXPECT_FALSE(webSearchUrl(QString()).isValid());
}

TEST(InspectorHelp, PopoverStaysInsideTheBar)
{
    const HelpPopoverPlacement narrow = helpPopoverPlacement(200, 150, 20);
    // The bar is 200 wide and leaves 176, which is 12 less on each side. An x of 150 would run
    // past the right edge, so it moves back to 16, and 16 + 176 = 192 leaves 8 free.
    EXPECT_EQ(narrow.width, 176);
    EXPECT_EQ(narrow.x, 16);
    EXPECT_EQ(narrow.y, 24);
    // With room enough the width stops at 240 and x stays as asked. The last case shows the left
    // limit: 2 moves to 8.
    const HelpPopoverPlacement wide = helpPopoverPlacement(400, 100, 20);
    EXPECT_EQ(wide.width, 240);
    EXPECT_EQ(wide.x, 100);
    EXPECT_EQ(helpPopoverPlacement(400, 2, 20).x, 8);
}


TEST(InspectorSuggestions, TagsByUseThenByNameAndNeverTheTracksOwn)
{
    const auto tag = [](const char* id, const char* name) {
        storage::Tag t;
        t.id = storage::TagId{q(id)};
        t.name = q(name);
        return t;
    };
    const std::vector<storage::Tag> all{tag("1", "techno"), tag("2", "Deep"), tag("3", "acid"),
                                        tag("4", "house"), tag("5", "unused")};
    // Maps a track's id to the ids of its tags. Tag 1 is on t1, t2 and t4, tag 4 on t1 and t3,
    // tags 2 and 3 on one track each, and tag 5 on none.
    const QHash<QString, QSet<QString>> links{
        {q("t1"), {q("1"), q("4")}}, {q("t2"), {q("1"), q("2")}}, {q("t3"), {q("3"), q("4")}},
        {q("t4"), {q("1")}},
    };
    const QCollator collator = suggestionCollator(QLocale(QLocale::English, QLocale::UnitedStates));
    // The track carries "HOUSE" in another case: never offered.
    EXPECT_EQ(library::tagUseCounts(all, links), (std::vector<int>{3, 1, 1, 2, 0}));
    // The track's own tag has another id, "9", so it is matched by name. Without that, house would
    // come second with 2 uses. acid and Deep tie at 1 and go by name, and a tag with no use is
    // still offered, last.
    EXPECT_EQ(tagSuggestions(all, library::tagUseCounts(all, links), {tag("9", "HOUSE")}, collator),
              (QStringList{q("techno"), q("acid"), q("Deep"), q("unused")}));
}

}  // namespace
}  // namespace quelto::inspector
