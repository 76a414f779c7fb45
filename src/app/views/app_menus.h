#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;

namespace quelto {
class Preferences;
}

namespace quelto::playback {
class PlaybackControls;
}

namespace quelto::app {

class NotificationBus;
class ShellModels;
class UpdaterController;

// The main window's menu bar: File, Edit, View, Playback and Help. Items post app-wide
// notifications or call a model; none changes the library itself. Titles, enablement and
// checkmarks are worked out again each time a menu opens.
class AppMenus : public QObject {
    Q_OBJECT
public:
    struct Context {
        NotificationBus& bus;
        ShellModels& models;
        playback::PlaybackControls& playback;
        UpdaterController& updater;
        Preferences& preferences;
        // True while the main window shows its content (the library is open).
        std::function<bool()> hasFocusedLibrary;
        std::function<void()> showAbout;
        std::function<void()> openSettings;
        std::function<void()> toggleFullScreen;
        std::function<void()> quit;
        std::function<void(const QString& document)> openHelpDocument;
        std::function<void(const QUrl& link)> openWebLink;
        // The import panel: the files and folders chosen, none when cancelled.
        std::function<QStringList()> chooseImportPaths;
        // The CSV exports; an export left empty is not offered (its item is disabled).
        std::function<void()> exportTracks;
        std::function<void()> exportLabels;
        std::function<void()> exportSubmissions;
        std::function<void()> exportPlaylists;
    };

    AppMenus(Context context, QMenuBar* bar, QObject* parent = nullptr);

    QMenu* fileMenu() const { return m_file; }
    QMenu* editMenu() const { return m_edit; }
    QMenu* viewMenu() const { return m_view; }
    QMenu* playbackMenu() const { return m_playback; }
    QMenu* helpMenu() const { return m_help; }

    // Works out every menu's titles, enablement and checkmarks now (as opening them does); the
    // window calls it when its content comes or goes.
    void refresh();

    // The items whose keys work in every window of the application, not only in the main
    // window: every item of the menu bar except those that act on the main window itself
    // (Import Folder…, Find New Files, Full Screen). The Statistics and Settings windows take
    // them on, so their shortcuts reach those windows too.
    QList<QAction*> applicationWideActions() const;

    // File > Quit. A sheet or alert over the main window takes it on while it is up, so its key
    // quits the app from there too (the main window, blocked by the sheet, answers no key).
    QAction* quitItem() const { return m_quit; }

private:
    void buildFile();
    void buildEdit();
    void buildView();
    void buildPlayback();
    void buildHelp();
    void refreshFile();
    void refreshEdit();
    void refreshPlayback();
    void chooseLoudnessTarget(const QString& raw);

    Context m_context;
    QMenuBar* m_bar;
    QMenu* m_file = nullptr;
    QMenu* m_edit = nullptr;
    QMenu* m_view = nullptr;
    QMenu* m_playback = nullptr;
    QMenu* m_help = nullptr;

    // New Playlist, New Label and the exports that have an exporter: enabled with the library.
    QList<QAction*> m_libraryActions;
    QAction* m_quit = nullptr;
    QAction* m_settings = nullptr;
    QAction* m_importFolder = nullptr;
    QAction* m_findNewFiles = nullptr;
    QList<QAction*> m_editActions;

    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
    QAction* m_loopSection = nullptr;
    QAction* m_loopTrack = nullptr;
    QAction* m_loopAll = nullptr;
    QAction* m_loopOff = nullptr;
    QAction* m_shuffle = nullptr;
    QAction* m_loudnessOff = nullptr;
    QList<QAction*> m_loudnessTargets;
    QList<QAction*> m_soloBands;
    QAction* m_mono = nullptr;
    QAction* m_side = nullptr;
    QAction* m_phone = nullptr;
};

// The loudness targets the Playback menu offers, in its order: the stored text and the value.
struct LoudnessTargetChoice {
    QString raw;
    double lufs;
};
const QList<LoudnessTargetChoice>& loudnessTargetChoices();

}  // namespace quelto::app
