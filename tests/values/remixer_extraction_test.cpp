/*
 * Checks how the names of remixers are found in a tag's text or, when that names nobody, in the
 * parentheses of a track's title. Whole extractions come first, then the smaller functions on
 * their own: picking the parentheses, splitting and filtering names, and joining them. Where no
 * name is found, extract() and joinDistinct() give an absent value, while the functions that
 * return lists give an empty one.
 */
#include <gtest/gtest.h>

#include "values/remixer_extraction.h"

namespace quelto::import {
namespace {

using Text = std::optional<QString>;

// Null stands for an absent text; "" becomes a present, empty one.
Text optionalText(const char* s)
{
    return s ? Text(QString::fromUtf8(s)) : std::nullopt;
}

TEST(RemixerExtractor, ExtractFromTitleAlone)
{
    struct Case {
        const char* title;
        const char* expected;  // nullptr: absent
    };
    // The words "and", "x" and "vs" separate names just as "&" and the comma do, so "Above and
    // Beyond" comes out as two names. The mix word must stand apart: "Jane RoeRemix" stays whole.
    // With several parentheses the last pair counts, and a part that begins with a featured artist
    // names no remixer, even if it ends in "Remix".
    const Case cases[] = {
        {"Song (Jane Roe Remix)", "Jane Roe"},
        {"Song (Jane Roe Extended Remix)", "Jane Roe"},
        {"Song (Jane Roe Rework)", "Jane Roe"},
        {"Song (Jane Roe Bootleg)", "Jane Roe"},
        {"Song (Jane Roe Edit)", "Jane Roe"},
        {"Song (jane roe REMIX)", "jane roe"},
        {"Song (A & B Remix)", "A, B"},
        {"Song (A and B Remix)", "A, B"},
        {"Song (A x B Remix)", "A, B"},
        {"Song (A, B Remix)", "A, B"},
        {"Song (A vs B Remix)", "A, B"},
        {"Song (A & a Remix)", "A"},
        {"Song (Above and Beyond Remix)", "Above, Beyond"},
        {"Song (Sandy Remix)", "Sandy"},  // "and" inside a word does not separate
        {"Song (Original Mix)", nullptr},
        {"Song (Extended Mix)", nullptr},
        {"Song (Radio Edit)", nullptr},
        {"Song (VIP)", nullptr},
        {"Song (Remix)", nullptr},
        {"Song (Official Remix)", nullptr},
        {"Song (Club Remix)", nullptr},
        {"Song (feat. Jane Roe)", nullptr},
        {"Song (ft Jane Roe)", nullptr},
        {"Song (Featuring Jane Roe Remix)", nullptr},
        {"Song (Jane RoeRemix)", "Jane RoeRemix"},
        {"Song (feat. X) (Jane Roe Remix)", "Jane Roe"},
        {"Song Jane Roe Remix", nullptr},
        {"Song ()", nullptr},
        {"Song )Jane Roe Remix(", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // With no tag text, the title alone decides.
        EXPECT_EQ(RemixerExtractor::extract(std::nullopt, QString::fromUtf8(c.title)),
                  optionalText(c.expected));
    }
    EXPECT_EQ(RemixerExtractor::extract(std::nullopt, std::nullopt), std::nullopt);
}

TEST(RemixerExtractor, TagTextComesBeforeTheTitle)
{
    const QString title = QStringLiteral("Song (Other Remix)");
    EXPECT_EQ(RemixerExtractor::extract(QStringLiteral("Jane Roe"), title), QStringLiteral("Jane Roe"));
    // "Remix" in the tag names nobody once the mix word is taken off, so the title's "Other" is
    // used, as it is for a blank tag.
    EXPECT_EQ(RemixerExtractor::extract(QStringLiteral("Remix"), title), QStringLiteral("Other"));
    EXPECT_EQ(RemixerExtractor::extract(QStringLiteral("  "), title), QStringLiteral("Other"));
    // Tag text is split and freed of repeats too: "a" equals "A" without regard to case, which
    // leaves "A, B".
    EXPECT_EQ(RemixerExtractor::extract(QStringLiteral("A & B & a"), std::nullopt), QStringLiteral("A, B"));
    EXPECT_EQ(RemixerExtractor::extract(QStringLiteral("Remix"), std::nullopt), std::nullopt);
}

TEST(RemixerExtractor, JoinDistinctKeepsTheFirstSpelling)
{
    EXPECT_EQ(RemixerExtractor::joinDistinct({}), std::nullopt);
    // Names are compared without regard to case, and the first one met keeps both its spelling and
    // its place.
    EXPECT_EQ(RemixerExtractor::joinDistinct({QStringLiteral("dj Koze"), QStringLiteral("DJ KOZE"),
                                              QStringLiteral("Ada")}),
              QStringLiteral("dj Koze, Ada"));
}

TEST(RemixerExtractor, ParenthesisedPart)
{
    // The last pair is taken and trimmed at its ends: "  c d " becomes "c d".
    EXPECT_EQ(RemixerExtractor::parenthesisedPart(QStringLiteral("A (b) (  c d ) tail")), QStringLiteral("c d"));
    // A blank last pair ends the search; the earlier "(b)" is not used in its place.
    EXPECT_EQ(RemixerExtractor::parenthesisedPart(QStringLiteral("A (b) ( )")), std::nullopt);
    EXPECT_EQ(RemixerExtractor::parenthesisedPart(QStringLiteral("no parentheses")), std::nullopt);
    EXPECT_EQ(RemixerExtractor::parenthesisedPart(QStringLiteral("only close)")), std::nullopt);
}

TEST(RemixerExtractor, SplitArtistsDropsMixTypeWords)
{
    // The text splits into "A", "Dub Mix", "B" and "VIP"; the second and the fourth are mix types
    // and drop out.
    EXPECT_EQ(RemixerExtractor::splitArtists(QStringLiteral("A & Dub Mix , B and VIP")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Separators with only blanks between them leave no empty names behind.
    EXPECT_EQ(RemixerExtractor::splitArtists(QStringLiteral(" & , ")), QStringList());
}

TEST(RemixerExtractor, CandidateNames)
{
    EXPECT_EQ(RemixerExtractor::candidateNames(std::nullopt), QStringList());
    // "Club" and "Edit" together are a kind of mix, so no name is left over.
    EXPECT_EQ(RemixerExtractor::candidateNames(QStringLiteral("Club Edit")), QStringList());
    EXPECT_EQ(RemixerExtractor::candidateNames(QStringLiteral("Radio Mix")), QStringList());
    // A lone generic word names nobody; the same word beside a name is kept.
    EXPECT_EQ(RemixerExtractor::candidateNames(QStringLiteral("Official")), QStringList());
    EXPECT_EQ(RemixerExtractor::candidateNames(QStringLiteral("Official & Jane")),
              (QStringList{QStringLiteral("Official"), QStringLiteral("Jane")}));
}

TEST(RemixerExtractor, KnownMixTypesInFilterOrder)
{
    const QStringList& types = RemixerExtractor::knownMixTypes();
    ASSERT_EQ(types.size(), 14);
    EXPECT_EQ(types.first(), QStringLiteral("Original Mix"));
    EXPECT_EQ(types.last(), QStringLiteral("Edit"));
    // Each known type, given as the whole text, must leave no name. A type added to the list is
    // tried here as well, but the count above has to be raised with it.
    for (const QString& type : types) {
        SCOPED_TRACE(type.toStdString());
        EXPECT_EQ(RemixerExtractor::candidateNames(type), QStringList());
    }
}

}  // namespace
}  // namespace quelto::import
