/*
 * Checks how tags freshly read from a file are merged with those already stored. A fresh value
 * wins and a stored one fills a gap, but a stored BPM is dropped. A fresh title equal to the
 * file's stem, or a fresh year spelled by the folder name, counts as a guess and gives way to a
 * stored value.
 */
#include "import/refreshed_tags.h"

#include <gtest/gtest.h>

namespace quelto::import {
namespace {

TEST(RefreshedTags, FreshValuesWinWhereTheFileGivesThem)
{
    ReplaceTags fresh;
    fresh.artist = QStringLiteral("New Artist");
    fresh.genre = QStringLiteral("Techno");
    ReplaceTags current;
    current.artist = QStringLiteral("Old Artist");
    current.album = QStringLiteral("Kept Album");
    current.genre = QStringLiteral("House");
    // Fresh carries no BPM, so a plain gap-filling rule would bring this 120 into the result.
    current.bpm = 120.0;
    const ReplaceTags merged =
        mergeRefreshedTags(fresh, current, QStringLiteral("stem"), QStringLiteral("folder"));
    EXPECT_EQ(merged.artist, QStringLiteral("New Artist"));
    EXPECT_EQ(merged.album, QStringLiteral("Kept Album"));
    EXPECT_EQ(merged.genre, QStringLiteral("Techno"));
    EXPECT_EQ(merged.bpm, std::nullopt) << "the stored BPM is never kept";
}

TEST(RefreshedTags, TitleFromTheFileNameGivesWayToAStoredTitle)
{
    struct Case {
        const char* name;
        std::optional<QString> fresh, current, expected;
    };
    // The merge below is given the stem "01 song", so a fresh "01 song" loses to the stored "Old",
    // while "Real" stays.
    const Case cases[] = {
        {"real title", QStringLiteral("Real"), QStringLiteral("Old"), QStringLiteral("Real")},
        {"stem with stored title", QStringLiteral("01 song"), QStringLiteral("Old"),
         QStringLiteral("Old")},
        {"stem without stored title", QStringLiteral("01 song"), std::nullopt,
         QStringLiteral("01 song")},
        {"no title at all", std::nullopt, QStringLiteral("Old"), QStringLiteral("Old")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceTags fresh, current;
        fresh.title = c.fresh;
        current.title = c.current;
        EXPECT_EQ(mergeRefreshedTags(fresh, current, QStringLiteral("01 song"), QString()).title,
                  c.expected);
    }
}

TEST(RefreshedTags, YearFromTheFolderNameGivesWayToAStoredYear)
{
    struct Case {
        const char* folder;
        std::optional<qint64> fresh, current, expected;
    };
    // The folder name matters when it yields the fresh year: 2019 in "2019" loses to the stored
    // 2015, but 2018 in "2019" stays. The fresh 1949 stays too, as it lies outside the accepted
    // years.
    const Case cases[] = {
        {"2019", 2019, 2015, 2015},       {"2019", 2019, std::nullopt, 2019},
        {"2019", 2018, 2015, 2018},       {"1949", 1949, 2015, 1949},
        {"Album 2019", 2019, 2015, 2019}, {"", std::nullopt, 2015, 2015},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ReplaceTags fresh, current;
        fresh.year = c.fresh;
        current.year = c.current;
        EXPECT_EQ(
            mergeRefreshedTags(fresh, current, QStringLiteral("s"), QString::fromLatin1(c.folder))
                .year,
            c.expected);
    }
}

TEST(RefreshedTags, YearFromFolderName)
{
    struct Case {
        const char* folder;
        std::optional<qint64> year;
        bool fromFolder;
    };
    // The name must be a whole number from 1950 to 2100, both ends included, and equal the year. A
    // leading plus passes, a leading space or trailing letter does not, and the 20-digit name does
    // not fit a 64-bit integer.
    const Case cases[] = {
        {"2019", 2019, true},   {"+2019", 2019, true},
        {"1950", 1950, true},   {"2100", 2100, true},
        {"1949", 1949, false},  {"2101", 2101, false},
        {"2019", 2018, false},  {"2019", std::nullopt, false},
        {"", 2019, false},      {"Album 2019", 2019, false},
        {" 2019", 2019, false}, {"2019a", 2019, false},
        {"-", 2019, false},     {"99999999999999999999", 2019, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(isYearFromFolderName(c.year, QString::fromLatin1(c.folder)), c.fromFolder);
    }
}

}  // namespace
}  // namespace quelto::import
