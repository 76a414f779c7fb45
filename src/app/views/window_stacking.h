#pragma once

#include <QList>
#include <functional>

class QWidget;

namespace quelto::app {

// Orders `windows` (shown top-level windows of this application) bottom to top as the window
// system stacks them now; a window it does not know is left out. Empty when the window system
// does not tell (offscreen, Wayland).
using WindowStackingReader = std::function<QList<QWidget*>(const QList<QWidget*>& windows)>;

// The reader of the running platform: on X11, the order of the root window's children, each of
// our windows standing where its window manager's frame (or, without one, itself) stands.
QList<QWidget*> windowSystemStacking(const QList<QWidget*>& windows);

}  // namespace quelto::app
