#pragma once

#include <QFuture>
#include <functional>

#include "app/app_tab.h"
#include "app/shell_models.h"

class QDialog;
class QWidget;

namespace quelto::storage {
class DatabaseBootstrap;
}

namespace quelto::app {

class MainWindowState;

// What the main window hands the analysis panel.
struct AnalysisPanelActions {
    std::function<void()> showFailures;  // the Library tab with the failed-analysis filter
    std::function<QFuture<CancelAnalysisImpact>()> fetchCancelImpact;
    std::function<void()> cancel;  // the user confirmed the cancel
};

// The screens the shell places but other parts of the program build. Each factory makes a new
// widget under `parent`. The application shell fills every factory left empty with the real
// view; a window built without it needs the tab views at least (a missing view is a
// programming error).
struct ShellScreens {
    // The screen for a library that could not be opened, built from the failed bootstrap
    // (its error() holds the failure; its reset and retry run setup again).
    std::function<QWidget*(storage::DatabaseBootstrap& bootstrap, QWidget* parent)> recovery;
    // The floating progress panel of the analysis, shown while analysis is in flight.
    std::function<QWidget*(const AnalysisPanelActions& actions, QWidget* parent)> analysisPanel;
    // The import progress sheet, a dialog opened window-modal while the import session shows
    // it; a new one for each presentation.
    std::function<QDialog*(QWidget* parent)> importSheet;
    // One of the four tab views; the window's state lends it its selection.
    std::function<QWidget*(AppTab tab, MainWindowState& state, QWidget* parent)> tabView;
    // The Statistics and Settings windows' content.
    std::function<QWidget*(QWidget* parent)> statistics;
    std::function<QWidget*(QWidget* parent)> settings;
    // The player bar at the foot of the main window; the window's state lends it the Library
    // selection.
    std::function<QWidget*(MainWindowState& state, QWidget* parent)> playerBar;
};

}  // namespace quelto::app
