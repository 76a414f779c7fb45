#pragma once

#include <optional>

#include <QString>

namespace quelto::library {

// The spoken summary of a track row: the title ("Untitled" when absent; an empty title stays
// empty), then "Playing" when it is the player's current track and "Played" when it has
// been played, joined with ", ".
QString rowAccessibilityLabel(const std::optional<QString>& title, bool isPlaying,
                              qint64 playCount);

}  // namespace quelto::library
