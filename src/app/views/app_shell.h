#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "app/help_documents.h"
#include "app/views/auxiliary_window.h"
#include "app/views/shell_screens.h"
#include "app/views/window_stacking.h"
#include "ui/system_colors.h"

class QWindow;

namespace quelto::ui {
class ThemeManager;
}  // namespace quelto::ui

namespace quelto::app {

class AppContext;
class MainWindow;

// Opens the help document `name`; when the desktop has no application that opens it, says so
// in an alert over `window` (a missing document is only logged, as openBundledPDF does).
void openHelpDocument(QWidget* window, const QString& name,
                      const QStringList& folders = helpDocumentFolders(),
                      const UrlOpener& opener = {});

// The widget half of the composition root: the theme manager, the main window, and the
// Statistics and Settings windows, wired to the services of the AppContext. Built after the
// context and destroyed before it.
class AppShell : public QObject {
    Q_OBJECT
public:
    // `screens` carries the views other parts of the program build; see ShellScreens.
    explicit AppShell(AppContext& context, ShellScreens screens = {},
                      std::unique_ptr<ui::SystemColorSource> systemColors = {});
    ~AppShell() override;

    void show();

    MainWindow& mainWindow() const { return *m_mainWindow; }
    ui::ThemeManager& themeManager() const { return *m_themeManager; }
    AuxiliaryWindow* statisticsWindow() const { return m_statistics; }
    AuxiliaryWindow* settingsWindow() const { return m_settings; }

    void openStatistics();
    void openSettings();
    // Brings the visible Statistics and Settings windows in front, in that order; the main
    // window stays where it is. Runs shortly after the application becomes active.
    void refrontAuxiliaryWindows();
    // Shows the main window restored from the dock or taskbar, raised and active: the answer to
    // a second launch on the same library.
    void bringMainWindowToFront();
    // Where the shell reads the stacking of its windows; the window system's by default.
    void setStackingReader(WindowStackingReader reader) { m_readStacking = std::move(reader); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where the keyboard goes back to when a window of ours that had it closes, and what comes
    // up first. For a prompt of the main window that a key of the Statistics or Settings window
    // opened: the auxiliary windows that stood over the main window come back over it, bottom to
    // top, the last being the one the key came from, which takes the keyboard again. For any
    // other window (Settings, Statistics, a sheet, a prompt): the window frontmost among ours
    // once it has gone, with nothing raised.
    struct Return {
        QPointer<QWidget> to;
        QList<QPointer<QWidget>> raise;
        // Set once `to` has the keyboard: until then, and for a short while after, the window
        // manager's own answer to the closing (the main window, left under the others) is
        // answered by the return again.
        std::optional<QDeadlineTimer> reached;
    };

    void takeApplicationShortcuts(AuxiliaryWindow& window);
    // Follows which window is active. A window that an open prompt blocks hands the keyboard to
    // the prompt, whenever and in whatever order the window manager activates it.
    void followActiveWindow(QWindow* focus);
    // A prompt (a sheet or an alert) of the main window is shown: it takes the keyboard, and when
    // one of the auxiliary windows' keys opened it, it gives the front back when it closes.
    void followPromptShown(QWidget* prompt);
    // A window of ours that had the keyboard closed: the frontmost of the others takes it. Left
    // to the window manager, closing Settings (a dialog of the main window) handed the keyboard
    // to the main window, under Statistics, where Ctrl+W and typed keys went unseen.
    void followWindowClosed();
    // Whether `window`, hiding now, had the keyboard.
    bool hadTheKeyboard(const QWidget* window) const;
    void returnKeyboard();
    // Our shown windows that can take the keyboard (the main window, Statistics, Settings,
    // sheets and prompts), bottom to top, as they stand now.
    QList<QWidget*> stackingNow() const;

    AppContext& m_context;
    ShellScreens m_screens;
    std::unique_ptr<ui::SystemColorSource> m_systemColors;
    std::unique_ptr<ui::ThemeManager> m_themeManager;
    std::unique_ptr<MainWindow> m_mainWindow;
    QPointer<AuxiliaryWindow> m_statistics;
    QPointer<AuxiliaryWindow> m_settings;
    // The last active window that no prompt blocked.
    QPointer<QWidget> m_lastActive;
    // Windows that took the keyboard, the latest last: the stacking where the window system
    // does not tell it.
    QList<QPointer<QWidget>> m_activeOrder;
    // Tells how the window system stacks the shell's windows.
    WindowStackingReader m_readStacking;
    // Open prompts of the main window and what their closing brings back.
    QHash<QObject*, Return> m_returnTo;
    // A window closed and its return is under way until the window it returns to is active, and
    // a moment longer: the window manager may hand the keyboard to the main window (the closed
    // one's parent) before or after the shell has asked.
    std::optional<Return> m_returning;
};

}  // namespace quelto::app
