#pragma once

#include <QMainWindow>

#include "app/views/content_view.h"
#include "app/views/shell_screens.h"

namespace quelto {
class Preferences;
}

namespace quelto::storage {
class DatabaseBootstrap;
}

namespace quelto::playback {
class PlaybackControls;
}

namespace quelto::app {

class AppMenus;
class LaunchSequence;
class NotificationBus;
class RootView;
class ShellModels;
class UpdatePresenter;
class UpdaterController;

// The one main window of the process: the menu bar over the root view, which goes from
// "Opening Library…" to the content (or the recovery screen). When the content first appears
// the launch sequence starts.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    struct Services {
        storage::DatabaseBootstrap& bootstrap;
        NotificationBus& bus;
        ShellModels& models;
        playback::PlaybackControls& playback;
        UpdaterController& updater;
        Preferences& preferences;
        LaunchSequence& launch;
    };
    // What the window asks of the application.
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> openStatistics;
        std::function<void(const QString& document)> openHelpDocument;
        std::function<void(const QUrl& link)> openWebLink;
        std::function<void()> quit;
        // The File menu's CSV exports, each opened on the main window (none: the item is
        // disabled).
        std::function<void(QWidget* parent)> exportTracks;
        std::function<void(QWidget* parent)> exportLabels;
        std::function<void(QWidget* parent)> exportSubmissions;
        std::function<void(QWidget* parent)> exportPlaylists;
    };

    MainWindow(Services services, Actions actions, ShellScreens screens, QWidget* parent = nullptr);
    ~MainWindow() override;

    RootView* rootView() const { return m_root; }
    AppMenus* menus() const { return m_menus; }
    UpdatePresenter* updatePresenter() const { return m_updates; }
    void showAbout();

private:
    ContentView* makeContent(QWidget* parent);
    // `action` run with this window as its parent; none stays none.
    std::function<void()> onThisWindow(const std::function<void(QWidget* parent)>& action);

    Services m_services;
    Actions m_actions;
    ShellScreens m_screens;
    RootView* m_root = nullptr;
    AppMenus* m_menus = nullptr;
    UpdatePresenter* m_updates = nullptr;
};

}  // namespace quelto::app
