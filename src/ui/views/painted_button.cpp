/*
 * Records how focus arrived, so that a subclass's painting can ask showsFocusRing().
 */
#include "ui/views/painted_button.h"

#include <QFocusEvent>

#include "ui/pointing_hand_cursor.h"

namespace quelto::ui {

PaintedButton::PaintedButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    addPointingHandCursor(this);
}

void PaintedButton::focusInEvent(QFocusEvent* event)
{
    // Judged anew on each arrival: returning to the window gives another reason, so a ring shown
    // before does not come back until the next Tab.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason ||
                      event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PaintedButton::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

}  // namespace quelto::ui
