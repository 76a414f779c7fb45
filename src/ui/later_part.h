#pragma once

#include <QObject>
#include <functional>

namespace quelto::ui {

// A part of a view that the view's first paint does not need (an inspector behind an empty
// selection): it is made in a later turn of the event loop, or at once when something needs it
// before then. Opening a big library builds every tab in one turn, and these parts alone made
// that turn last longer than a frame. Parts waiting are made one per turn, in the order they
// were asked for, so the window answers between them.
class LaterPart final : public QObject {
public:
    // `make` runs once, with `owner` alive; nothing runs if the owner goes first.
    LaterPart(QObject* owner, std::function<void()> make);

    // Makes the part now unless it was made already.
    void ensure();
    bool isMade() const { return !m_make; }

private:
    std::function<void()> m_make;
};

// Runs `fn` (while `context` lives) in a turn of its own, after the window has read the input
// and window-manager messages that wait now. Qt reads them in each pass of its event loop only
// after that pass's posted events and due timers, so a zero timer started from a turn that
// leaves posted events behind (a paint, a queued call) runs before them; started from a posted
// call instead, it runs a pass later.
void runAfterPendingInput(QObject* context, std::function<void()> fn);

}  // namespace quelto::ui
