#pragma once

#include <functional>

#include <QMessageBox>
#include <QPointer>

#include "settings/maintenance_runs.h"
#include "settings/views/settings_widgets.h"

#include <QDialog>
class QMessageBox;

namespace quelto::ui {
class ActionButton;
class BulkActionButton;
}

namespace quelto::settings::views {

// The four CSV exports the pane offers.
enum class DataExport { Tracks, Labels, Submissions, Playlists };

// What the Data pane reaches outside itself. An empty link hides or idles its part.
struct DataPaneLinks {
    // Live tracks whose file cannot be reached, and tracks in Recently Deleted.
    std::function<qint64()> missingFileCount;
    std::function<qint64()> trashCount;
    // Calls onChange (with `receiver` as context) whenever the library republishes its tracks.
    std::function<void(QObject* receiver, std::function<void()> onChange)> observeTracks;
    // Starts an export; it shows its own save dialog on `parent` and reports its own failures.
    std::function<void(DataExport kind, QWidget* parent)> exportCsv;
    // Moves the unreachable tracks to Recently Deleted.
    std::function<void()> trashUnreachable;
    // Purges Recently Deleted; `done(true)` once the purge committed, `done(false)` when it failed.
    std::function<void(std::function<void(bool emptied)> done)> emptyTrash;
    // Writes the tables' default layouts and removes the Labels layout.
    std::function<void()> resetColumnLayouts;
    // Runs the repairs and keeps their state beyond the pane, so a pane made during a run
    // shows it (a finished run's line stays with the panes that saw it run). Must outlive the
    // pane; null hides the repair blocks.
    MaintenanceRunner* runs = nullptr;
    // Empties the library; the confirmations are the pane's.
    std::function<void()> resetLibrary;
    // Whether the library is open; while it is not (the recovery screen shows), every action
    // on the library is disabled. Empty: open.
    std::function<bool()> isLibraryOpen;
    // Calls onChange (with `receiver` as context) when the library opens or fails to.
    std::function<void(QObject* receiver, std::function<void()> onChange)> observeLibraryOpen;
};

// One titled maintenance block: a full-width bulk action button and a status line under it, in
// the error colour when the status reports an error.
class BulkActionSection : public SettingsSection {
    Q_OBJECT
public:
    BulkActionSection(const QString& title, const QString& footer, const QString& buttonTitle,
                      const QString& runningTitle, QWidget* parent = nullptr);
    void setRunning(bool running);
    // False disables the button whether or not the task runs (no library to run it on).
    void setAvailable(bool available);
    void setStatus(const QString& status);
    ui::BulkActionButton* button() const { return m_button; }
    ThemedLabel* statusLabel() const { return m_status; }

Q_SIGNALS:
    void triggered();

private:
    void applyEnabled();

    QString m_buttonTitle;
    QString m_runningTitle;
    bool m_running = false;
    bool m_available = true;
    ui::BulkActionButton* m_button;
    ThemedLabel* m_status;
};

// Settings › Data: exports, column layouts, missing files, Recently Deleted and the library
// reset, each destructive action behind a confirmation.
class DataPane : public SettingsPage {
    Q_OBJECT
public:
    explicit DataPane(DataPaneLinks links, QWidget* parent = nullptr);

    // For tests.
    ui::BulkActionButton* exportButton(DataExport kind) const { return m_exports[static_cast<int>(kind)]; }
    BulkActionSection* columnsSection() const { return m_columns; }
    BulkActionSection* runSection(MaintenanceRun run) const { return m_runs[static_cast<int>(run)]; }
    ui::ActionButton* removeMissingButton() const { return m_removeMissing; }
    ui::ActionButton* emptyTrashButton() const { return m_emptyTrash; }
    ThemedLabel* emptyTrashStatus() const { return m_trashStatus; }
    ui::ActionButton* resetButton() const { return m_reset; }
    QDialog* resetPrompt() const { return m_prompt; }
    QMessageBox* pendingConfirmation() const { return m_confirm; }

    // Re-reads the two counts (also on every republication of the tracks).
    void refreshCounts();
    // Enables the library's actions while the library is open, disables them otherwise.
    void refreshLibraryActions();

private:
    bool isLibraryOpen() const { return !m_links.isLibraryOpen || m_links.isLibraryOpen(); }
    void showRun(MaintenanceRun run);
    void confirmRemoveMissing();
    void confirmEmptyTrash();
    void confirmResetColumns();
    void confirmReset();
    void openResetPrompt();

    DataPaneLinks m_links;
    ui::BulkActionButton* m_exports[4] = {};
    BulkActionSection* m_runs[kMaintenanceRunCount] = {};
    // Runs this pane started or saw under way: only their lines are shown here.
    bool m_ranHere[kMaintenanceRunCount] = {};
    BulkActionSection* m_columns = nullptr;
    ui::ActionButton* m_removeMissing = nullptr;
    ui::ActionButton* m_emptyTrash = nullptr;
    ThemedLabel* m_trashStatus = nullptr;
    ui::ActionButton* m_reset = nullptr;
    QPointer<QMessageBox> m_confirm;
    QPointer<QDialog> m_prompt;
};

}  // namespace quelto::settings::views
