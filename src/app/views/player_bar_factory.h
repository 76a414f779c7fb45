#pragma once

class QWidget;

namespace quelto::app {

class AppContext;
class MainWindowState;

// The player bar of the main window, wired to the context's player, library list, peaks cache,
// artwork folder and notifications, and to the window's Library selection.
QWidget* makePlayerBar(AppContext& context, MainWindowState& state, QWidget* parent);

}  // namespace quelto::app
