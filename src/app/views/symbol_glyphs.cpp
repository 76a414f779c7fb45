/*
 * Looks symbol names up in a small fixed table of Material Icons code points. Text from
 * symbolGlyph has to be drawn with the font from symbolFont.
 */
#include "app/views/symbol_glyphs.h"

#include <array>
#include <utility>

namespace quelto::app {

QString symbolGlyph(QStringView symbol)
{
    static constexpr std::array<std::pair<QStringView, char16_t>, 5> kGlyphs{{
        {u"questionmark.circle", 0xe8fd},     // help_outline
        {u"gear", 0xe8b8},                    // settings
        {u"arrow.down.circle.fill", 0xf000},  // download_for_offline
        {u"chart.bar.xaxis", 0xe26b},         // bar_chart
        {u"music.note.list", 0xe03d},         // queue_music
    }};
    for (const auto& [name, glyph] : kGlyphs) {
        if (name == symbol) {
            return QString(QChar(glyph));
        }
    }
    return {};
}

QFont symbolFont(int pixelSize)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(pixelSize);
    // Stops Qt from borrowing a missing glyph from another font, where the same private-use code
    // point may be an unrelated picture.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

}  // namespace quelto::app
