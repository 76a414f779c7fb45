/*
 * Lays out the session log export, a card of system facts and, when its link is set, the crash
 * reporting switch. An export passes through three stages: the log is read on the thread pool, a
 * save dialog opens on the GUI thread, and the chosen file is written on the thread pool.
 * m_reading, m_dialog and m_exporting mark these stages in turn, and exportLog refuses to start
 * while one of them is set. Both background stages use the same helper, which drops the result
 * when the pane is destroyed first.
 */
#include "settings/views/diagnostics_pane.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QSysInfo>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "platform/preferences.h"
#include "platform/version.h"
#include "settings/keys.h"
#include "settings/session_log_export.h"
#include "ui/action_button.h"
#include "ui/pointing_hand_cursor.h"
#include "ui/theme.h"

namespace quelto::settings::views {

namespace theme = ui::theme;

namespace {

// Runs `work` on the thread pool and hands its result to `done` on `context`'s thread, unless
// the context is gone by then.
template <class T>
void runThen(QObject* context, std::function<T()> work, std::function<void(T)> done)
{
    // Parented to the context, so the watcher dies with it and `done` is not called. Work already
    // started is not cancelled by that, so `work` must own what it uses and not touch the context.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        // Deferred, because this runs inside the watcher's own signal and the next line still
        // reads from it.
        watcher->deleteLater();
        done(watcher->future().takeResult());
    });
    // Set after the connection, so that a task that finishes at once cannot do so unheard.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

QWidget* infoRow(const QString& label, const QString& value)
{
    auto* valueLabel =
        new ThemedLabel(value, theme::monospacedFont(13), &theme::Scheme::textPrimary);
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return new SettingsRow(new ThemedLabel(label, theme::font13(), &theme::Scheme::textSecondary), valueLabel);
}

// A note under a card's row, padded 16 at the sides and 12 below.
ThemedLabel* noteUnderRow(SettingsSection* section, ColorToken color)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 0, 16, 12);
    auto* label = new ThemedLabel(QString(), theme::font12(), color);
    column->addWidget(label);
    section->addContent(holder);
    // Hidden together with its margins, so an empty note leaves no gap. setStatus and
    // updateRestartNote reach the holder through the label's parentWidget(), so the label must
    // stay its direct child.
    holder->hide();
    return label;
}

}  // namespace

// Compares whole names, case included: "i386", for example, matches neither branch and comes back
// unchanged.
QString architectureText(const QString& buildCpuArchitecture)
{
    if (buildCpuArchitecture == u"x86_64") {
        return QStringLiteral("Intel (x86_64)");
    }
    if (buildCpuArchitecture == u"arm64") {
        return QStringLiteral("ARM (arm64)");
    }
    return buildCpuArchitecture;
}

DiagnosticsPane::DiagnosticsPane(Preferences& preferences, DiagnosticsPaneLinks links, QWidget* parent)
    : SettingsPage(parent), m_preferences(preferences), m_links(std::move(links))
{
    auto* logs = new SettingsSection(
        QStringLiteral("Diagnostic Logs"),
        QStringLiteral("If you hit a bug, click Export Log and attach the file to a support email with a "
                       "quick note on what you were doing. Logs cover the current session only – if "
                       "you've restarted QUELTO since the issue, reproduce it before exporting."));
    m_export = new ui::SecondaryActionButton(QStringLiteral("Export Log…"), QStringLiteral("square.and.arrow.up"));
    logs->addContent(new SettingsRow(rowLabel(QStringLiteral("Export current session log")), m_export));
    m_status = noteUnderRow(logs, &theme::Scheme::textTertiary);
    connect(m_export, &ui::ActionButton::triggered, this, &DiagnosticsPane::exportLog);
    addSection(logs);

    auto* info = new SettingsSection(
        QStringLiteral("System Info"),
        QStringLiteral("Useful when reporting issues – copy or screenshot this section to include in "
                       "support emails."));
    info->addContent(infoRow(QStringLiteral("QUELTO Version"), appVersionString()));
    info->addContent(new RowSeparator);
    info->addContent(infoRow(QStringLiteral("Operating System"), QSysInfo::prettyProductName()));
    info->addContent(new RowSeparator);
    // Names the architecture the program was built for, not the machine's: an x86_64 build run
    // under translation on an ARM machine still shows "Intel (x86_64)".
    info->addContent(infoRow(QStringLiteral("Architecture"), architectureText(QSysInfo::buildCpuArchitecture())));
    addSection(info);

    // Without the link, m_crash and m_restart stay null, so updateRestartNote may be called only
    // from within this section.
    if (m_links.setCrashReportingPreference) {
        auto* crash = new SettingsSection(
            QStringLiteral("Crash Reporting"),
            QStringLiteral("Helps find and fix bugs faster. Reports are sent anonymously and include no "
                           "personal data, track titles, file paths, or label names."));
        m_crash = new SettingsSwitch(QStringLiteral("Send anonymous crash reports"));
        ui::addPointingHandCursor(m_crash);
        m_crash->setChecked(m_preferences.boolValue(kCrashReportingEnabled.toString())
                                .value_or(kCrashReportingEnabledDefault));
        crash->addContent(new SettingsRow(rowLabel(QStringLiteral("Send anonymous crash reports")), m_crash));
        m_restart = noteUnderRow(crash, &theme::Scheme::warning);
        m_restart->setText(QStringLiteral("Restart QUELTO to apply."));
        // `clicked` comes from the user's action and not from setChecked, so filling in the switch
        // from code does not store a choice.
        connect(m_crash, &QAbstractButton::clicked, this, [this](bool on) {
            m_links.setCrashReportingPreference(on);
            updateRestartNote();
        });
        // Needed at build time too: a pane opened after the choice was changed, but before a
        // restart, must show the note at once.
        updateRestartNote();
        addSection(crash);
    }
}

// Compares the switch with what this process runs, not with the earlier setting. With reporting
// running, switching off shows the note and switching on again hides it. Without a running state
// the first test fails, so the optional is not dereferenced.
void DiagnosticsPane::updateRestartNote()
{
    const bool differs = m_links.crashReportingRunning.has_value()
                         && m_crash->isChecked() != *m_links.crashReportingRunning;
    m_restart->parentWidget()->setVisible(differs);
}

void DiagnosticsPane::setStatus(const QString& status)
{
    m_status->setText(status);
    m_status->parentWidget()->setVisible(!status.isEmpty());
}

// Covers the write stage only. During the read and the dialog the button stays enabled, and the
// guard in exportLog ignores the click.
void DiagnosticsPane::setExporting(bool exporting)
{
    m_exporting = exporting;
    m_export->setTitle(exporting ? QStringLiteral("Exporting…") : QStringLiteral("Export Log…"));
    m_export->setActionEnabled(!exporting);
}

void DiagnosticsPane::exportLog()
{
    // m_dialog is a QPointer and clears itself once the closed dialog is deleted, so no code has
    // to reset it.
    if (m_reading || m_exporting || m_dialog) {
        return;
    }
    m_reading = true;
    // Fetched here on the GUI thread and captured by value, so the worker touches no member of the
    // pane.
    const QString path = m_links.sessionLogPath ? m_links.sessionLogPath() : QString();
    runThen<Result<QStringList>>(
        this,
        [path] { return readSessionLog(path, QDateTime::currentDateTimeUtc(), kSessionLogWindowSeconds); },
        [this](Result<QStringList> lines) {
            // Cleared before the error return, or one failed read would block later exports.
            m_reading = false;
            if (!lines) {
                setStatus(QStringLiteral("Failed to read log: ") + lines.error().description());
                return;
            }
            // Built before the dialog opens, so the file holds the log as read at the click,
            // however long the user takes to choose a place.
            const QString text = sessionLogText(*lines);
            auto* dialog = new QFileDialog(window(), QStringLiteral("Save QUELTO Log"));
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setFileMode(QFileDialog::AnyFile);
            dialog->setNameFilter(QStringLiteral("Plain text (*.txt)"));
            dialog->setDefaultSuffix(QStringLiteral("txt"));
            dialog->selectFile(defaultLogFileName(QDateTime::currentDateTimeUtc()));
            connect(dialog, &QFileDialog::fileSelected, this, [this, text](const QString& file) {
                if (file.isEmpty()) {
                    setStatus(QString());
                    return;
                }
                saveTo(file, text);
            });
            // Cancelling also removes the message left by an earlier export.
            connect(dialog, &QDialog::rejected, this, [this] { setStatus(QString()); });
            m_dialog = dialog;
            // Returns at once; the outcome arrives through the two connections above.
            dialog->open();
        });
}

// Takes the text by value into the worker, since the dialog that held it may be gone before the
// write ends. Only the file name is kept for the message: "/a/b/log.txt" is reported as "log.txt".
void DiagnosticsPane::saveTo(const QString& path, const QString& text)
{
    setExporting(true);
    runThen<Result<void>>(
        this, [path, text] { return writeTextFileAtomically(path, text); },
        [this, name = QFileInfo(path).fileName()](Result<void> written) {
            setStatus(written ? QStringLiteral("Log exported to %1.").arg(name)
                              : QStringLiteral("Failed to export: ") + written.error().description());
            // Reached after success and failure alike, so the button comes back and a failed
            // export can be retried.
            setExporting(false);
        });
}

}  // namespace quelto::settings::views
