#pragma once

#include <cstddef>

namespace quelto::storage {

// The capacity of what is made from a whole list of `rows` tracks (the list itself, and each
// listener's rows kept beside it): room for the tracks that analysis results and imports
// append, so that the first append after a load does not move every row to a larger block on
// the GUI thread.
constexpr std::size_t withRoomForAppends(std::size_t rows) { return rows + rows / 8 + 64; }

}  // namespace quelto::storage
