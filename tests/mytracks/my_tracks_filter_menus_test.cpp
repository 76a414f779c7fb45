/*
 * Checks the submenus that moreFilterMenus builds from the current facets and the options of the
 * library. Each test builds the menus, picks one by its title and reduces it to a list of texts,
 * so that a failure prints the strings that differ. Fixed lists such as Camelot and Duration are
 * filled even with empty options, while BPM, Year, Format and Mix Type take their entries from the
 * options. The entries also carry actions that write into a facets value handed in by the caller,
 * so choosing can be tested without a window.
 */
#include "mytracks/my_tracks_filter_menus.h"

#include <gtest/gtest.h>

namespace quelto::mytracks {
namespace {

using library::BpmBucket;
using library::LibraryFilterOptions;

// The result refers into the vector passed in, so that vector has to outlive it. ADD_FAILURE
// records a missing title without ending the test, and the static empty menu keeps the returned
// reference valid.
const FacetMenu& menuTitled(const std::vector<FacetMenu>& menus, const QString& title)
{
    for (const FacetMenu& menu : menus) {
        if (menu.title == title) {
            return menu;
        }
    }
    static const FacetMenu none;
    ADD_FAILURE() << "no menu " << title.toStdString();
    return none;
}

QStringList texts(const FacetMenu& menu)
{
    QStringList out;
    for (const FacetChoice& choice : menu.choices) {
        out << choice.text;
    }
    return out;
}

// Puts the reset text first when it is marked. A list with just the reset text means that the
// facet is unset, and an empty list means that a value is set which no entry shows.
QStringList checked(const FacetMenu& menu)
{
    QStringList out;
    if (menu.resetChecked) {
        out << menu.resetText;
    }
    for (const FacetChoice& choice : menu.choices) {
        if (choice.checked) {
            out << choice.text;
        }
    }
    return out;
}

TEST(MyTracksFilterMenus, EightSubmenusInOrderFixedListsWhateverTheTracks)
{
    struct Case {
        const char* title;
        // UTF-16, because labels such as the one for LUFS hold signs outside Latin-1; the titles
        // are plain ASCII and can also go to SCOPED_TRACE as they are.
        const char16_t* resetText;
        int entries;  // with no own track at all
        const char16_t* first;
    };
    const Case cases[] = {
        {"Camelot", u"All Camelot", 24, u"1A"},
        {"BPM", u"All BPMs", 0, nullptr},
        {"LUFS", u"All LUFS", 4, u"Very Loud (\u2265 \u22127)"},
        {"Duration", u"All Durations", 5, u"Under 1:00"},
        {"Year", u"All Years", 0, nullptr},
        {"Format", u"All Formats", 0, nullptr},
        {"Mix Type", u"All Types", 0, nullptr},
        {"Played", u"All Tracks", 2, u"Never played"},
    };
    const std::vector<FacetMenu> menus = moreFilterMenus({}, LibraryFilterOptions{});
    // The loop below uses the menu index on the case table, so a differing count has to stop the
    // test here before it reads past the array.
    ASSERT_EQ(menus.size(), std::size(cases));
    for (size_t i = 0; i < menus.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        EXPECT_EQ(menus[i].title, QString::fromLatin1(c.title));
        EXPECT_EQ(menus[i].resetText, QString::fromUtf16(c.resetText));
        EXPECT_TRUE(menus[i].resetChecked);
        // Asserted and not just expected, because front() on an empty list is undefined.
        ASSERT_EQ(static_cast<int>(menus[i].choices.size()), c.entries);
        // Null for the four lists that stay empty as long as the options name nothing.
        if (c.first) {
            EXPECT_EQ(menus[i].choices.front().text, QString::fromUtf16(c.first));
        }
    }
    // Together with the count of 24 and the first entry 1A this fixes both ends of the list.
    EXPECT_EQ(menuTitled(menus, QStringLiteral("Camelot")).choices.back().text, QStringLiteral("12B"));
    EXPECT_EQ(texts(menuTitled(menus, QStringLiteral("Played"))),
              (QStringList{QStringLiteral("Never played"), QStringLiteral("Played")}));
    EXPECT_EQ(texts(menuTitled(menus, QStringLiteral("Duration"))),
              (QStringList{QStringLiteral("Under 1:00"), QString::fromUtf16(u"1:00\u20133:00"),
                           QString::fromUtf16(u"3:00\u20135:00"), QString::fromUtf16(u"5:00\u20137:00"),
                           QStringLiteral("7:00+")}));
}

TEST(MyTracksFilterMenus, OptionListsNameBucketsAndYearsPlainly)
{
    LibraryFilterOptions options;
    // A bucket is given by its low bound and its label spans five whole BPM: 0 reads 0–4 and 120
    // reads 120–124.
    options.bpmBuckets = {BpmBucket{0}, BpmBucket{120}};
    options.years = {1999, 2024};
    options.fileTypes = {QStringLiteral("FLAC")};
    options.mixTypes = {QStringLiteral("Extended Mix")};
    const std::vector<FacetMenu> menus = moreFilterMenus({}, options);
    EXPECT_EQ(texts(menuTitled(menus, QStringLiteral("BPM"))),
              (QStringList{QString::fromUtf16(u"0\u20134"), QString::fromUtf16(u"120\u2013124")}));
    EXPECT_EQ(texts(menuTitled(menus, QStringLiteral("Year"))),
              (QStringList{QStringLiteral("1999"), QStringLiteral("2024")}));
    EXPECT_EQ(texts(menuTitled(menus, QStringLiteral("Format"))), QStringList{QStringLiteral("FLAC")});
    EXPECT_EQ(texts(menuTitled(menus, QStringLiteral("Mix Type"))),
              QStringList{QStringLiteral("Extended Mix")});
}

TEST(MyTracksFilterMenus, MarksFollowTheValueAndAValueNoOptionCarriesMarksNothing)
{
    LibraryFilterOptions options;
    options.bpmBuckets = {BpmBucket{115}, BpmBucket{120}};
    options.years = {2020};
    options.fileTypes = {QStringLiteral("WAV")};
    MyTracksFacets facets;
    facets.bpmBucket = BpmBucket{120};
    facets.year = 1999;                       // restored, no track of that year any more
    facets.fileType = QStringLiteral("wav");  // letter case counts
    facets.lufsBucket = library::LufsBucket::Moderate;
    facets.played = library::PlayedFilter::Played;
    const std::vector<FacetMenu> menus = moreFilterMenus(facets, options);
    EXPECT_EQ(checked(menuTitled(menus, QStringLiteral("BPM"))),
              QStringList{QString::fromUtf16(u"120\u2013124")});
    // The reset entry must stay unmarked too: 1999 is still a set value, so marking "All Years"
    // would hide that a filter is at work.
    EXPECT_TRUE(checked(menuTitled(menus, QStringLiteral("Year"))).isEmpty());
    EXPECT_TRUE(checked(menuTitled(menus, QStringLiteral("Format"))).isEmpty());
    EXPECT_EQ(checked(menuTitled(menus, QStringLiteral("LUFS"))),
              QStringList{QString::fromUtf16(u"Moderate (\u22129 to \u221211)")});
    EXPECT_EQ(checked(menuTitled(menus, QStringLiteral("Played"))), QStringList{QStringLiteral("Played")});
    // A facet that was left unset marks its reset entry, whatever the other facets hold.
    EXPECT_EQ(checked(menuTitled(menus, QStringLiteral("Camelot"))), QStringList{QStringLiteral("All Camelot")});
}

TEST(MyTracksFilterMenus, ChoosingSetsOneFacetAndTheResetClearsIt)
{
    LibraryFilterOptions options;
    options.years = {2020, 2021};
    MyTracksFacets facets;
    facets.genre = QStringLiteral("Techno");
    facets.year = 2020;
    const std::vector<FacetMenu> menus = moreFilterMenus(facets, options);

    MyTracksFacets next = facets;
    // Choosing writes into the facets passed to it, not into those the menus were built from, so
    // the genre has to come through unchanged.
    menuTitled(menus, QStringLiteral("Year")).choices[1].choose(next);
    EXPECT_EQ(next.year, 2021);
    EXPECT_EQ(next.genre, QStringLiteral("Techno"));

    // The checked entry again: the same value, not toggled off.
    next = facets;
    menuTitled(menus, QStringLiteral("Year")).choices[0].choose(next);
    EXPECT_EQ(next, facets);

    // The calls from here on act on the same value one after the other, so each starts from what
    // the one before it left.
    menuTitled(menus, QStringLiteral("Year")).reset(next);
    EXPECT_FALSE(next.year);
    // Index 3 is 2B because the letter changes before the number does: 1A, 1B, 2A, 2B.
    menuTitled(menus, QStringLiteral("Camelot")).choices[3].choose(next);
    EXPECT_EQ(next.camelot, QStringLiteral("2B"));
    menuTitled(menus, QStringLiteral("Duration")).choices[4].choose(next);
    EXPECT_EQ(next.durationBucket, library::DurationBucket::SevenPlus);
}

}  // namespace
}  // namespace quelto::mytracks
