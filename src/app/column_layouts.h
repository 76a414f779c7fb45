#pragma once

namespace quelto {
class Preferences;
}

namespace quelto::app {

// Puts the Library, My Tracks and Labels tables back to their default columns, order and widths:
// the first two get their own default layouts written under their keys, the Labels layout is removed.
// Open tables follow the settings at once.
void resetColumnLayouts(Preferences& preferences);

}  // namespace quelto::app
