#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace quelto::app {

class AppContext;
class MainWindowState;

// The My Tracks tab on the window's models: its selection is the window's My Tracks
// selection, its table follows the player, the clear-filters notice and reveal requests, and
// Export writes the shown tracks' CSV. `revealFile` shows a file in the file manager.
QWidget* makeMyTracksTab(AppContext& context, MainWindowState& state,
                         std::function<void(const QString& path)> revealFile, QWidget* parent);

}  // namespace quelto::app
