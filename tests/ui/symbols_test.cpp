/*
 * Checks that the icon font can draw each named symbol and that unknown names give no glyph.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QRawFont>

#include "ui/symbols.h"

namespace quelto::ui::symbols {
namespace {

using namespace Qt::StringLiterals;

TEST(Symbols, EveryNameInTheTableHasAGlyphInTheIconFont)
{
    // Comes first, because Qt would silently substitute another face for a family that is not
    // loaded.
    ASSERT_TRUE(loadFont());
    const QRawFont raw = QRawFont::fromFont(font(24));
    ASSERT_TRUE(raw.isValid());
    for (const auto& [name, codePoint] : table()) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(raw.supportsCharacter(uint(codePoint)));
        // Compared as UCS-4, since a code point above U+FFFF takes two QChars.
        EXPECT_EQ(glyph(name).toUcs4().value(0), uint(codePoint));
    }
}

TEST(Symbols, UnknownNamesHaveNoGlyph)
{
    EXPECT_TRUE(glyph(u"no.such.symbol").isEmpty());
    EXPECT_FALSE(isKnown(u""));
    EXPECT_TRUE(isKnown(u"music.note"));
}

}  // namespace
}  // namespace quelto::ui::symbols
