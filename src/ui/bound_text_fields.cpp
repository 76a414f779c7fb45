/*
 * Keeps the texts of a form's fields in step with its draft through the callables each field
 * supplies. An event filter on every added editor catches the focus leaving it, while the owning
 * form calls followRepublish or showAll; all three end in showDraft.
 */
#include "ui/bound_text_fields.h"

#include <QEvent>
#include <QFocusEvent>
#include <QWidget>

namespace quelto::ui {

bool leavesField(const QFocusEvent& event)
{
    return event.reason() != Qt::PopupFocusReason && event.reason() != Qt::ActiveWindowFocusReason;
}

bool isTypingIn(const QWidget* editor)
{
    // A window keeps its focus widget while a popup is open or another window is in front.
    return editor->hasFocus() || editor->window()->focusWidget() == editor;
}

void BoundTextFields::add(Field field)
{
    // The editor must not be null, and every field needs its readBack, text and show set, because
    // they are called unchecked; only givesDraftValue may be empty.
    field.editor->installEventFilter(this);
    m_fields.push_back(std::move(field));
}

void BoundTextFields::followRepublish()
{
    for (const Field& field : m_fields) {
        if (isTypingIn(field.editor)) {
            continue;
        }
        if (field.givesDraftValue && field.givesDraftValue(field.text())) {
            continue;
        }
        showDraft(field);
    }
}

void BoundTextFields::showAll()
{
    for (const Field& field : m_fields) {
        showDraft(field);
    }
}

void BoundTextFields::showDraft(const Field& field)
{
    const QString shown = field.readBack();
    // A field that already shows the value is not written to again.
    if (field.text() != shown) {
        field.show(shown);
    }
}

bool BoundTextFields::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && leavesField(*static_cast<QFocusEvent*>(event))) {
        for (const Field& field : m_fields) {
            if (field.editor == watched) {
                showDraft(field);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace quelto::ui
