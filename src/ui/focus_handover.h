#pragma once

#include <initializer_list>

class QWidget;

namespace quelto::ui {

// Gives `next` the keyboard focus when it lies in one of `leaving`: the parts of a view that go
// away with what the user just did in them ("Clear All" takes the filter pills and the no-match
// notice with the filters). Left alone, Qt hands the focus of a widget that hides to whatever
// follows it in the focus chain: a button, or nothing that takes typing. `next` is where the
// user goes on (a tab's search field). A focus anywhere else stays where it is.
void passFocusFrom(std::initializer_list<const QWidget*> leaving, QWidget* next);

}  // namespace quelto::ui
