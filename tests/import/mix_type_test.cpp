/*
 * Pins how a title's parenthesised part is turned into a mix type: an ordered table of patterns is
 * tried and the first matching row gives the name. One test fixes the table's size and key
 * positions, the other runs titles through the lookup.
 */
#include <gtest/gtest.h>

#include "import/mix_type.h"

namespace quelto::import {
namespace {

TEST(MixType, TableHasSixteenRowsInOrder)
{
    const auto& rows = mixTypePatterns();
    // ASSERT, because the indexing below is out of range if rows are missing.
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows.front().mixType, QStringLiteral("Remix"));
    EXPECT_EQ(rows[1].mixType, QStringLiteral("Remix"));
    EXPECT_EQ(rows[6].mixType, QStringLiteral("Extended Mix"));
    EXPECT_EQ(rows.back().mixType, QStringLiteral("Edit"));
}

// Row order decides, not position in the title: "(Club Mix) (Radio Edit)" gives Radio Edit, and
// "(Extended Remix)" gives Remix because that row precedes Extended Mix. Square brackets and
// dashes do not count; null means no type.
TEST(MixType, FirstMatchingRowDecides)
{
    struct Case {
        const char16_t* title;
        const char16_t* mixType;
    };
    const Case cases[] = {
        {u"Song (Extended Remix)", u"Remix"},
        {u"Song (Extended Mix)", u"Extended Mix"},
        {u"Song (Extended)", u"Extended Mix"},
        {u"Song (Club Mix) (Radio Edit)", u"Radio Edit"},
        {u"Song (RADIO   MIX)", u"Radio Edit"},
        {u"Song [Extended Mix]", nullptr},
        {u"Song - Extended Mix", nullptr},
        {u"Song (Dub)", u"Dub"},
        {u"Song (Dub Edit)", u"Dub"},
        {u"Song (Vocal Dub)", nullptr},
        {u"Song (Vocal Dub Remix)", u"Remix"},
        {u"Song (Remix Edit)", nullptr},
        {u"Song (Jane Roe Rework)", u"Rework"},
        {u"Song (Original Mix)", u"Original Mix"},
        {u"Song (Instrumental Mix)", u"Instrumental"},
        {u"Song (Acapella)", u"Acapella"},
        {u"Song (VIP Mix)", u"VIP"},
        {u"Song (Edit)", u"Edit"},
        {u"Song (Club Edit)", u"Club Mix"},
        {u"Song (X Mashup)", u"Mashup"},
        {u"Song (Refix)", u"Refix"},
        {u"Song (Y Bootleg)", u"Bootleg"},
        {u"Song", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.title).toStdString());
        const auto expected = c.mixType ? std::optional<QString>(QString::fromUtf16(c.mixType)) : std::nullopt;
        EXPECT_EQ(mixTypeForTitle(QString::fromUtf16(c.title)), expected);
    }
}

}  // namespace
}  // namespace quelto::import
