#pragma once

#include <QString>

class QAction;
class QComboBox;
class QVariant;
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

// Appends to `picker`'s list an entry for `name` carrying `data`, bound as a menu's names
// are: cut to kMenuNameWidth as the picker's font measures it, a cut name whole (as plain
// text) in the entry's tooltip. The list that opens then stays as narrow as a menu.
void addPickerEntry(QComboBox* picker, const QString& name, const QVariant& data);

}  // namespace quelto::ui
