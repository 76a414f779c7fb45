#pragma once

#include <QString>

class QAction;
class QFont;

namespace quelto::ui {

// The widest a name (a playlist's, a label's) may run in a menu entry, in pixels: a longer one
// is cut with an ellipsis, so a menu that lists names stays on the screen.
inline constexpr double kMenuNameWidth = 320.0;

// Sets `action`'s text to `name` followed by `suffix` (" | 73%"), the name cut at its end to
// kMenuNameWidth as `font` (the menu's) measures it, "&" shown as written. A cut name is shown
// whole in the tooltip, above `toolTip` when there is one; an uncut name leaves the tooltip to
// `toolTip`. A name in the tooltip is shown as plain text. A menu shows tooltips only after
// QMenu::setToolTipsVisible(true).
void setMenuEntryName(QAction* action, const QFont& font, const QString& name,
                      const QString& suffix = {}, const QString& toolTip = {});

}  // namespace quelto::ui
