#include "ui/focus_handover.h"

#include <QWidget>

namespace quelto::ui {

void passFocusFrom(std::initializer_list<const QWidget*> leaving, QWidget* next)
{
    if (next == nullptr) {
        return;
    }
    // The window's focus widget, whether or not the window is the active one.
    const QWidget* focus = next->window()->focusWidget();
    if (focus == nullptr) {
        return;
    }
    for (const QWidget* part : leaving) {
        if (part != nullptr && (part == focus || part->isAncestorOf(focus))) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

}  // namespace quelto::ui
