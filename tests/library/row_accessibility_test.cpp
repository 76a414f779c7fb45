/*
 * Checks that a row's label joins the title, the playing state and the played state with commas,
 * in that order.
 */
#include <gtest/gtest.h>

#include "library/row_accessibility.h"

namespace quelto::library {
namespace {

using namespace Qt::StringLiterals;

struct Case {
    std::optional<QString> title;
    bool playing;
    qint64 plays;
    QString expected;
};

TEST(RowAccessibilityLabel, JoinsTitlePlayingAndPlayed)
{
    // A missing title falls back to Untitled, while an empty one stays empty and leaves a leading
    // comma. A negative play count reads as not played.
    const Case cases[] = {
        {u"Intro"_s, true, 3, u"Intro, Playing, Played"_s},
        {u"Intro"_s, false, 0, u"Intro"_s},
        {std::nullopt, false, 1, u"Untitled, Played"_s},
        {u""_s, true, 0, u", Playing"_s},
        {u"Outro"_s, false, -2, u"Outro"_s},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rowAccessibilityLabel(c.title, c.playing, c.plays), c.expected);
    }
}

}  // namespace
}  // namespace quelto::library
