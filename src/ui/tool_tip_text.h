#pragma once

#include <QRect>
#include <QString>

class QHelpEvent;
class QScreen;
class QWidget;

namespace quelto::ui {

// `text` (outside text: a name, a path, a failure reason, a list of artists) as a tooltip on
// `screen` (the primary screen when null): shown as written, never read as markup, as wide as
// its longest line up to a readable width (a short text is one line at its own width, whatever
// its characters: a path, "-", "–"), and wrapped there, at blanks only, rather than one line
// running across the screen; a word wider than that (a long name without spaces, a path) is
// broken where the line ends. Its line breaks are kept, but those at its end show no empty
// line. It shows whole when its lines fit the screen's height; a longer one is cut after the
// lines the screen holds, the last ending in "…". Only that screenful is ever laid out, so a
// text of tens of thousands of characters (the artists of a label with thousands of tracks)
// costs no more than one screen of it. An empty text gives an empty tooltip (none shown).
QString plainToolTip(const QString& text, const QScreen* screen = nullptr);

// Answers a view's tooltip help event at its position with plainToolTip(`text`) for the screen
// under the pointer, or hides the tooltip when `text` is empty. With `rect` (in `view`'s
// coordinates) the tooltip goes when the pointer leaves it. What an item delegate's helpEvent
// returns.
bool showPlainToolTip(const QHelpEvent* event, QWidget* view, const QString& text,
                      const QRect& rect = {});

}  // namespace quelto::ui
