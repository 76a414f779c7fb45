#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Keeping windows that grow (sheets with a "Show more" part or lists that open) inside the
// screen, with their buttons reachable. A window grows by as much as the screen has room for
// and lets its content scroll past that; whenever it is resized it moves by as little as it
// takes for its frame to lie inside the screen's available area (the screen less panels and
// docks).
namespace quelto::ui {

// The screen `window` is on; until it is shown, the screen of the window it opens over.
QScreen* screenOf(const QWidget* window);

// The window manager's frame around `window` (title bar and borders): its own once it is
// shown, else that of the window it opens over, else none.
QMargins windowFrame(const QWidget* window);

// The largest size `window` may take with its frame inside its screen's available area.
QSize roomOnScreen(const QWidget* window);

// `framed` moved by as little as it takes to lie inside `available`. A rectangle larger than
// the area keeps its top-left corner inside it, so a title bar stays on the screen.
QRect moveInside(const QRect& framed, const QRect& available);

// Keeps `window` inside its screen's available area for as long as it lives: each time it is
// resized while shown it moves by as little as it takes (moveInside). Where it first shows is
// left to it (a dialog centres itself over its parent, inside the screen). Its size is never
// changed here: a window that grows bounds its own height by roomOnScreen() and scrolls the
// rest. A window the user drags is left where it is dropped. Calling it twice changes nothing.
void keepOnScreen(QWidget* window);

}  // namespace quelto::ui
