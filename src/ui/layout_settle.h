#pragma once

class QFocusEvent;

namespace quelto::ui {

// Runs now the layout passes that widgets shown, hidden or resized have queued. Qt lays out one
// level of nesting per event-loop turn, each level queuing the one above it, so a change deep in
// a panel reaches the panel's scroll range several turns later. Code that measures places in the
// turn of such a change (a scroll that brings the focus into sight) calls this first, to see
// where things will lie rather than where they lay.
void settleLayouts();

// For a field whose inline part (a list of suggestions) closes as the focus leaves it, called
// once it has closed: when the focus goes on with Tab or Backtab, Qt scrolls the next control
// into sight right after the field hears of it, and must measure the places taken without the
// part. Any other way the focus leaves (a click, a window going) is left to the event loop.
void settleIfTabbedAway(const QFocusEvent& event);

}  // namespace quelto::ui
