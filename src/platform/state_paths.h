#pragma once

#include <QString>

namespace quelto {

// The folder for the app's own state (logs, pending crash files): $XDG_STATE_HOME/quelto, else
// ~/.local/state/quelto. Under QStandardPaths' test mode it moves into the test data location,
// so tests never touch the user's logs.
QString stateDirectory();

}  // namespace quelto
