#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

#include "app/help_documents.h"
#include "app/views/auxiliary_window.h"
#include "app/views/shell_screens.h"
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeApplicationShortcuts(AuxiliaryWindow& window);
    // Follows which window is active. A prompt of the main window (a sheet or an alert) that
    // takes over from the Statistics or Settings window (one of their keys opened it) gives
    // the front back to that window when it closes.
    void followActiveWindow(QWindow* focus);

    AppContext& m_context;
    ShellScreens m_screens;
    std::unique_ptr<ui::SystemColorSource> m_systemColors;
    std::unique_ptr<ui::ThemeManager> m_themeManager;
    std::unique_ptr<MainWindow> m_mainWindow;
    QPointer<AuxiliaryWindow> m_statistics;
    QPointer<AuxiliaryWindow> m_settings;
    QPointer<QWidget> m_lastActive;
    // Open prompts of the main window and the auxiliary window that was in front before each.
    QHash<QObject*, QPointer<AuxiliaryWindow>> m_returnTo;
};

}  // namespace quelto::app
