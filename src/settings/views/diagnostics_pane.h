#pragma once

#include <functional>
#include <optional>

#include <QPointer>

#include "settings/views/settings_widgets.h"

#include <QFileDialog>

namespace quelto {
class Preferences;
}
namespace quelto::ui {
class ActionButton;
}

namespace quelto::settings::views {

struct DiagnosticsPaneLinks {
    // The session log file to export (empty: this run keeps none).
    std::function<QString()> sessionLogPath;
    // Whether crash reporting runs in this process; none when no report endpoint is configured
    // (then the choice never needs a restart note).
    std::optional<bool> crashReportingRunning;
    // Stores the choice for the next launch; empty hides the Crash Reporting section.
    std::function<void(bool enabled)> setCrashReportingPreference;
};

// "Intel (x86_64)" on x86-64, "ARM (arm64)" on 64-bit ARM, else the build's own name.
QString architectureText(const QString& buildCpuArchitecture);

// Settings › Diagnostics: the session log export, the system facts and the crash-reporting
// choice.
class DiagnosticsPane : public SettingsPage {
    Q_OBJECT
public:
    DiagnosticsPane(Preferences& preferences, DiagnosticsPaneLinks links, QWidget* parent = nullptr);

    // For tests.
    ui::ActionButton* exportButton() const { return m_export; }
    ThemedLabel* statusLabel() const { return m_status; }
    QFileDialog* saveDialog() const { return m_dialog; }
    ThemedLabel* restartNote() const { return m_restart; }
    SettingsSwitch* crashSwitch() const { return m_crash; }

    // Reads the log off the GUI thread, then asks where to save it.
    void exportLog();

private:
    void setStatus(const QString& status);
    void setExporting(bool exporting);
    void saveTo(const QString& path, const QString& text);
    void updateRestartNote();

    Preferences& m_preferences;
    DiagnosticsPaneLinks m_links;
    ui::ActionButton* m_export = nullptr;
    ThemedLabel* m_status = nullptr;
    SettingsSwitch* m_crash = nullptr;
    ThemedLabel* m_restart = nullptr;
    QPointer<QFileDialog> m_dialog;
    bool m_reading = false;
    bool m_exporting = false;
};

}  // namespace quelto::settings::views
