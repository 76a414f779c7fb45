#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "app/app_tab.h"
#include "app/views/shell_screens.h"

class QStackedWidget;

namespace quelto::ui {
class OverlayRoom;
}

namespace quelto::app {

class MainWindowState;
class NotificationBus;
class ShellModels;
class SymbolButton;
class TabButton;
class UpdaterController;

// The main window's content once the library is open: the header row (four tab buttons, the
// user-guide, settings and update buttons), the four tab views kept alive behind one another
// (the one in front is built with the content; each hidden one in a turn of its own once the
// content shows, or at once when something asks for it or a notification is posted first),
// the analysis panel floating over the tab area's bottom-right corner (what it covers scrolls
// clear of it: ui::OverlayRoom), and the player bar. It owns the window's state
// (MainWindowState) and shows its alerts and the import sheet.
class ContentView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openSettings;
        std::function<void()> openUserGuide;
    };

    ContentView(NotificationBus& bus, ShellModels& models, UpdaterController& updater,
                Actions actions, const ShellScreens& screens, QWidget* parent = nullptr);
    ~ContentView() override;

    MainWindowState& state() { return *m_state; }
    // The tab's view, built now if it was still waiting.
    QWidget* tabView(AppTab tab);
    TabButton* tabButton(AppTab tab) const;
    SymbolButton* updateButton() const { return m_updateButton; }
    QWidget* analysisPanel() const { return m_analysisPanel; }
    // The alert shown now, if any.
    QMessageBox* activeAlert() const { return m_alert; }
    QDialog* importSheet() const { return m_importSheet; }

Q_SIGNALS:
    // Once, after the content first shows and its hidden tabs are built.
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader(const Actions& actions);
    QWidget* buildTab(AppTab tab);
    void buildWaitingTabs();
    void buildNextWaitingTab();
    void showTab(AppTab tab);
    void updateAnalysisPanel();
    void placeAnalysisPanel();
    void updateImportSheet();
    void showReachabilityAlert();
    void showWatchAlert();
    void showEnqueueAllAlert(int count);

    ShellModels& m_models;
    UpdaterController& m_updater;
    MainWindowState* m_state = nullptr;
    std::function<QDialog*(QWidget*)> m_importSheetFactory;
    std::function<QWidget*(const AnalysisPanelActions&, QWidget*)> m_analysisPanelFactory;
    std::function<QWidget*(AppTab, MainWindowState&, QWidget*)> m_tabViewFactory;
    QStackedWidget* m_tabs = nullptr;
    std::map<AppTab, TabButton*> m_tabButtons;
    std::map<AppTab, QWidget*> m_tabViews;
    SymbolButton* m_updateButton = nullptr;
    QWidget* m_tabArea = nullptr;
    ui::OverlayRoom* m_room = nullptr;
    QPointer<QWidget> m_analysisPanel;
    QPointer<QMessageBox> m_alert;
    QPointer<QDialog> m_importSheet;
    bool m_appeared = false;
    std::optional<AppTab> m_building;
};

}  // namespace quelto::app
