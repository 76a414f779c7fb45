#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringView>

class QPainter;

// Named symbols drawn from the Material Icons font. Views name a symbol as the design does
// ("chevron.down", "music.note", ...); this is the one table that maps each name to a glyph.
// Glyphs are text, so they take the colour they are drawn in.
namespace quelto::ui::symbols {

// Loads the icon font once (from the application's share folder or the system's fonts).
// Returns whether it is available. Safe to call repeatedly.
bool loadFont();

// The glyph for a symbol name; empty when the name is not in the table.
QString glyph(QStringView name);
bool isKnown(QStringView name);
// Every name in the table with its code point, for checks against the font.
QList<QPair<QString, char32_t>> table();

// The icon font at a pixel size.
QFont font(double pixelSize);
// The symbol size that goes with text in `textFont`: symbols stand a little taller than text.
double pixelSizeFor(const QFont& textFont);

// Draws the symbol centred in `rect`. Unknown names draw nothing.
void draw(QPainter& painter, const QRectF& rect, QStringView name, const QColor& color,
          double pixelSize);

}  // namespace quelto::ui::symbols
