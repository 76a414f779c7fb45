#pragma once

#include <initializer_list>
#include <optional>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QWidget;

namespace quelto::ui {

// Gives `next` the keyboard focus when it lies in one of `leaving`: the parts of a view that go
// away with what the user just did in them or with a change of what they show (an inspector
// that closes, a paging bar made anew, the no-match notice that goes with the filters). Left
// alone, Qt hands the focus of a widget that hides to whatever follows it in the focus chain
// (the analysis card's button, a button that takes no typing), and that of a widget deleted to
// nothing. `next` is where the user goes on (a tab's table or search field). A focus anywhere
// else stays where it is.
void passFocusFrom(std::initializer_list<const QWidget*> leaving, QWidget* next);

// The first of `candidates` that shows in its window (a tab's table, else its search field when
// the table gave way to a notice); null when none does. A hidden widget cannot take the focus.
QWidget* firstShown(std::initializer_list<QWidget*> candidates);

// The first control after `part` and all it holds in its window's focus chain (where Tab would
// go from its last control) that shows and takes the keyboard; null when there is none.
QWidget* nextFocusableAfter(const QWidget* part);

// Where the keyboard goes back to in `area` (a tab) when what floated over it and held the
// keyboard goes: the control of the area that had it last, if it still shows and takes the
// keyboard, else the area's first control in the focus chain; null when there is none.
QWidget* lastFocusIn(QWidget* area);

// One entry of a row that the user empties entry by entry (filter pills, token chips): what it
// stands for, and its buttons that can hold the keyboard focus.
struct RowEntry {
    QString key;                // the same key is the same entry in the row made anew
    QWidget* remove = nullptr;  // its remove button, if it has one
    QWidget* body = nullptr;    // a button of its own besides (a tag chip's label), if any
};

// The keyboard's place in a row of entries that is made anew: a pill's or a chip's remove
// button removes its entry, and the row is filled again with new widgets. Left alone, Qt hands
// the focus of a widget that hides to whatever follows it in the focus chain (and scrolls to it),
// and that of a widget deleted to nothing: typing goes nowhere. Taken before the old entries go
// and handed on once the new ones are in place, the focus goes to the same button of the same
// entry where it stays, else to that button of the next entry that stays, else of the one
// before, else to `successor` (where the user goes on: the tab's search field, the token
// field's input). A focus outside the row's entries is left alone.
class RowFocus {
public:
    // Notes which of `entries` holds the focus of its window. If one does, the focus waits on
    // `holder` (a widget that stays while the entries are replaced) until handOn.
    RowFocus(QWidget* holder, const QList<RowEntry>& entries);

    void handOn(const QList<RowEntry>& entries, QWidget* successor) const;

private:
    struct Held {
        QString key;
        bool onRemove = true;    // else on the entry's body
        QStringList keysAfter;   // the entries after it, nearest first
        QStringList keysBefore;  // the entries before it, nearest first
    };

    QPointer<QWidget> m_holder;
    std::optional<Held> m_held;
};

}  // namespace quelto::ui
