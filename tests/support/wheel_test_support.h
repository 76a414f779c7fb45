#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace quelto::test {

// Turns the mouse wheel over the middle of `widget` by `notches` steps: positive turns it
// towards the user (down a panel, on to the next entry of a picker), negative away. Returns
// whether someone took the event.
inline bool turnWheel(QWidget* widget, int notches)
{
    const QPointF centre = QRectF(widget->rect()).center();
    QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
    return wheel.isAccepted();
}

// Takes the keyboard focus from whatever holds it, once the window has settled: an active
// window gives its first field the focus, and a field with the focus takes the wheel.
inline void dropFocus()
{
    QApplication::processEvents();
    if (QWidget* focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
}

// The vertical scroll bar of the nearest scroll area whose viewport holds `widget`; null when
// there is none.
inline QScrollBar* enclosingScrollBar(QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(up);
        if (area != nullptr && area->viewport()->isAncestorOf(widget)) {
            return area->verticalScrollBar();
        }
    }
    return nullptr;
}

}  // namespace quelto::test
