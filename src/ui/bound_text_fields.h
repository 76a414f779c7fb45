#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QString>

class QFocusEvent;
class QWidget;

namespace quelto::ui {

// Whether a focus loss ends the user's stay in a field. A context menu of the field and another
// window coming to the front only interrupt it: the focus comes back to the field when they go.
bool leavesField(const QFocusEvent& event);

// Whether the user is in `editor`: it has the keyboard focus, or gets it back when a popup over
// its window closes or the window is active again.
bool isTypingIn(const QWidget* editor);

// The text fields of a form over a draft, under one rule for what each shows: the draft's value
// as the field's binding reads it back, so that text that gave the draft no value (" 2020" as a
// year) or another one ("007" for 7) never looks stored once the user is done with the field.
//
// - The focus leaving a field (leavesField) shows the draft in it.
// - A republish of the stored record (followRepublish) shows the draft in every field except
//   the one the user is in (isTypingIn) and one whose text still gives the draft's value ("128."
//   for 128): "128." becomes "128" only once the user is done.
// - Save, Discard and another record (showAll) show the draft in every field, the focused one
//   too.
//
// Held by value in the form that owns the fields, so that it goes before the fields do.
class BoundTextFields final : public QObject {
    Q_OBJECT
public:
    struct Field {
        QWidget* editor = nullptr;  // the widget that has the focus while the user types
        // The draft's value as the field's binding reads it back.
        std::function<QString()> readBack;
        std::function<QString()> text;
        // Shows a text in the field; not an edit of the draft.
        std::function<void(const QString&)> show;
        // Whether a text gives the draft the value it holds; none: only the read-back text does.
        std::function<bool(const QString&)> givesDraftValue;
    };

    BoundTextFields() = default;

    void add(Field field);
    void followRepublish();
    void showAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDraft(const Field& field);

    std::vector<Field> m_fields;
};

}  // namespace quelto::ui
