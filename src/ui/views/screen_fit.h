#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// Keeping windows inside the screen, with their buttons reachable. A window's first size is a
// wish: it opens at that size where it fits the screen's available area (the screen less panels
// and docks) with the window manager's frame, and smaller where it does not. A window that grows
// (sheets with a "Show more" part or lists that open) grows by as much as the screen has room
// for and lets its content scroll past that; whenever it is resized it moves by as little as it
// takes for its frame to lie inside the available area.
namespace quelto::ui {

// The screen `window` is on; until it is shown, the screen of the window it opens over.
QScreen* screenOf(const QWidget* window);

// The window manager's frame around `window` (title bar and borders): its own once it is
// shown, else that of the window it opens over, else none.
QMargins windowFrame(const QWidget* window);

// The window manager's frame as margins around a shown window's own `window` geometry, given
// the rectangle of its `frame`. None while the frame does not hold the window: between mapping
// a window and framing it, an X11 window manager (Openbox) may leave a 1×1 frame at the corner
// for a moment, and a window fitted to that "frame" kept its title bar above the screen.
QMargins frameAround(const QRect& frame, const QRect& window);

// The largest size `window` may take with its frame inside its screen's available area.
QSize roomOnScreen(const QWidget* window);

// `framed` moved by as little as it takes to lie inside `available`. A rectangle larger than
// the area keeps its top-left corner inside it, so a title bar stays on the screen.
QRect moveInside(const QRect& framed, const QRect& available);

// `geometry` (a window's own, without its frame) fitted to `available` with `frame` around it:
// its size shrunk to fit, but never below `minimum`, and moved by as little as it takes
// (moveInside).
QRect fittedGeometry(const QRect& geometry, QSize minimum, const QRect& available,
                     const QMargins& frame);

// Where a window opens over another, as its own (client) geometry: `wanted`, shrunk to fit
// `available` with its `frame` but never below `minimum`, centred on `over` (the other window's
// frame; the middle of `available` when empty), then moved so that the framed window lies inside
// `available`. A window larger than the area keeps its top-left corner, and so its title bar, on
// the screen.
QRect geometryOver(QSize wanted, QSize minimum, const QRect& available, const QRect& over,
                   const QMargins& frame);

// Keeps `window` inside its screen's available area for as long as it lives: each time it is
// resized while shown it moves by as little as it takes (moveInside). Where it first shows is
// left to it (a dialog centres itself over its parent, inside the screen). Its size is never
// changed here: a window that grows bounds its own height by roomOnScreen() and scrolls the
// rest. A window the user drags is left where it is dropped. Calling it twice changes nothing.
void keepOnScreen(QWidget* window);

// keepOnScreen, and `window`'s size fitted too, for a top-level window whose size is its own
// wish (the main window's default, or a size restored): each time it is shown it keeps that size
// where it fits the available area with its frame and shrinks (never below its minimum) where it
// does not, and moves inside the area. The window manager's frame is known only once it has
// framed the window: the window is fitted again then, and moved by its frame's position. Where it
// first shows is left to the window manager unless it was moved before. A maximised or
// full-screen window is the window manager's.
void fitOnScreen(QWidget* window);

}  // namespace quelto::ui
