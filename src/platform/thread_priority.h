#pragma once

namespace quelto {

// How nice background work runs: well below the player's audio threads and the GUI, so that an
// analysis on every core never starves playback.
inline constexpr int kBackgroundNice = 10;

// Lowers the calling thread to kBackgroundNice (a thread already lower stays where it is).
// Threads and processes the thread starts afterwards inherit it. Needs no privilege.
void lowerCurrentThreadPriority();

// The calling thread's nice value.
int currentThreadNice();

}  // namespace quelto
