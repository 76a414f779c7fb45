#pragma once

#include <QString>

#include "ui/text_elide.h"

class QAction;
class QComboBox;
class QVariant;
class QFont;

namespace quelto::ui {

// Sets `action`'s text to `name` followed by `suffix` (" | 73%"), the name cut at its end to
// kNameWidth as `font` (the menu's) measures it, "&" shown as written. A cut name is shown
// whole in the tooltip, above `toolTip` when there is one; an uncut name leaves the tooltip to
// `toolTip`. A name in the tooltip is shown as plain text. A menu shows tooltips only after
// QMenu::setToolTipsVisible(true).
void setMenuEntryName(QAction* action, const QFont& font, const QString& name,
                      const QString& suffix = {}, const QString& toolTip = {});

// Appends to `picker`'s list an entry for `name` carrying `data`, bound as a menu's names
// are: cut to kNameWidth as the picker's font measures it, a cut name whole (as plain
// text) in the entry's tooltip. The list that opens then stays as narrow as a menu.
void addPickerEntry(QComboBox* picker, const QString& name, const QVariant& data);

}  // namespace quelto::ui
