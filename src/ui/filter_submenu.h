#pragma once

#include <functional>
#include <vector>

#include <QString>

class QMenu;

namespace quelto::ui {

// One option of a filter submenu: its text (shown verbatim, a long one cut to kNameWidth and
// whole on hover), whether it carries the mark, and what picking it does.
struct FilterMenuChoice {
    QString text;
    bool checked = false;
    std::function<void()> choose;
};

// Adds a submenu titled `title` to `menu`: the reset entry (`resetText`, marked while
// `resetChecked`), then, only when there are choices, a divider and one entry per choice.
// Returns the submenu, owned by `menu` until clearFilterMenu.
QMenu* addFilterSubmenu(QMenu* menu, const QString& title, const QString& resetText,
                        bool resetChecked, std::function<void()> reset,
                        const std::vector<FilterMenuChoice>& choices);

// Empties a menu built afresh each time it opens, its submenus included (QMenu::clear leaves
// them behind as children).
void clearFilterMenu(QMenu* menu);

// A text for a menu entry or button: "&" shown as itself rather than as a mnemonic marker.
QString menuSafeText(QString text);

}  // namespace quelto::ui
