#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace quelto::ui {

// The tooltip of a text that may run to tens of thousands of characters (the artists of a
// label with thousands of tracks). Qt lays a tooltip's text out whole, several times over,
// though a text longer than the screen holds is cut off at the screen's edge: the whole text
// stalled the window for a tenth of a second and more.

// The part of `text` a tooltip in `font` shows on a screen of `screen` size, in lines as wide as
// Qt wraps a long tooltip (80 average characters, at most the screen's width) and joined with
// line breaks; the last line ends with an ellipsis when some of the text is left out. A text
// too short to fill the screen comes back as it is.
QString screenfulOfTooltip(const QString& text, const QFont& font, QSize screen);

// Shows `text` as `widget`'s tooltip for `rect` (in its coordinates), cut to what the screen
// at `globalPos` shows, as written (never as markup); an empty text hides the tooltip.
void showLongTooltip(const QPoint& globalPos, const QString& text, QWidget* widget,
                     const QRect& rect);

}  // namespace quelto::ui
