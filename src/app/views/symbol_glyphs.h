#pragma once

#include <QFont>
#include <QString>
#include <QStringView>

// The shell's symbols as glyphs of the Material Icons font; a glyph takes the colour of the text
// it is drawn with.
namespace quelto::app {

// The glyph of "questionmark.circle", "gear", "arrow.down.circle.fill", "chart.bar.xaxis" or
// "music.note.list"; an empty text for any other name.
QString symbolGlyph(QStringView symbol);
// The Material Icons font at `pixelSize`.
QFont symbolFont(int pixelSize);

}  // namespace quelto::app
