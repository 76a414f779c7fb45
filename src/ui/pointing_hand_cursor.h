#pragma once

class QWidget;

namespace quelto::ui {

// Shows the pointing-hand cursor over `widget` while its window is the active one. Nothing is
// laid over the widget: its clicks, scrolls and hovers stay its own. The cursor covers what
// is visible of the widget, since the window system clips it to the visible area. Calling it
// twice on one widget has no further effect.
void addPointingHandCursor(QWidget* widget);

// Whether addPointingHandCursor was applied to `widget`.
bool hasPointingHandCursor(const QWidget* widget);

}  // namespace quelto::ui
