/*
 * Builds the data settings page: maintenance runs, CSV exports, column reset, and the buttons that
 * remove tracks or reset the library. The page does none of this work itself but calls the
 * functions in its links. Run states come back through showRun(), while library and track changes
 * come back through refreshLibraryActions() and refreshCounts(), which decide what is enabled.
 * Destructive actions first pass a confirmation held in m_confirm, and the library reset needs a
 * second, typed one. Some callbacks call their link without checking it, so they depend on the
 * button having been disabled or hidden when the link is empty.
 */
#include "settings/views/data_pane.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "platform/logger.h"
#include "settings/data_management_texts.h"
#include "settings/library_reset.h"
#include "ui/action_button.h"
#include "ui/bulk_action_button.h"
#include "ui/views/confirmation_alert.h"

namespace quelto::settings::views {

namespace theme = ui::theme;

namespace {

constexpr int kPadding = 16;

// A column padded 16 on every side inside a card, `spacing` between its items.
QVBoxLayout* paddedColumn(SettingsSection* section, int spacing)
{
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    section->addContent(holder);
    return column;
}

// An empty function counts as zero, which keeps the matching button disabled and makes its
// confirmation return early.
qint64 countOf(const std::function<qint64()>& count)
{
    return count ? count() : 0;
}

}  // namespace

// A card with one button and a status line. It only passes the click on as triggered(); the owner
// starts the work and reports back through setRunning() and setStatus().
BulkActionSection::BulkActionSection(const QString& title, const QString& footer,
                                     const QString& buttonTitle, const QString& runningTitle,
                                     QWidget* parent)
    : SettingsSection(title, footer, parent), m_buttonTitle(buttonTitle), m_runningTitle(runningTitle)
{
    QVBoxLayout* column = paddedColumn(this, 8);
    m_button = new ui::BulkActionButton(buttonTitle, true, {});
    m_status = new ThemedLabel(QString(), theme::font12(), &theme::Scheme::textTertiary);
    // Hidden until there is text, so an unused line takes no room under the button.
    m_status->hide();
    column->addWidget(m_button);
    column->addWidget(m_status);
    connect(m_button, &ui::BulkActionButton::triggered, this, &BulkActionSection::triggered);
}

// Swaps the title and blocks the button for the length of the run. The flag is set first because
// applyEnabled() reads it.
void BulkActionSection::setRunning(bool running)
{
    m_running = running;
    m_button->setTitle(running ? m_runningTitle : m_buttonTitle);
    applyEnabled();
}

// Kept apart from the running flag, so that a run ending while the library is closed does not
// enable the button again.
void BulkActionSection::setAvailable(bool available)
{
    m_available = available;
    applyEnabled();
}

void BulkActionSection::applyEnabled()
{
    // Both conditions must hold: available and idle enables the button, while available and
    // running, or idle and unavailable, disables it.
    m_button->setActionEnabled(m_available && !m_running);
}

void BulkActionSection::setStatus(const QString& status)
{
    // An empty text hides the line. The colour is worked out from the text itself on each call, so
    // a normal status after an error goes back to the quiet colour.
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    m_status->setColorToken(isErrorStatus(status) ? &theme::Scheme::error : &theme::Scheme::textTertiary);
}

// Sections appear in the order they are added here. Run and export sections exist only when their
// link is set, whereas the column and reset sections are always created and merely hidden, so
// later code can use their pointers without a check.
DataPane::DataPane(DataPaneLinks links, QWidget* parent) : SettingsPage(parent), m_links(std::move(links))
{
    if (m_links.runs) {
        struct RunBlock {
            MaintenanceRun run;
            QString title, footer, button, running;
        };
        // The order of this table is the order on the page. Each entry also names the run, whose
        // enum value is the index into m_runs and m_ranHere.
        const RunBlock blocks[] = {
            {MaintenanceRun::Waveforms, QStringLiteral("Waveforms"),
             QStringLiteral("Generates waveforms for tracks that don't have one yet. Normally runs "
                            "automatically during analysis – use this only if you upgraded from an older "
                            "version and some tracks are missing a waveform."),
             QStringLiteral("Compute Missing Waveforms"), QStringLiteral("Computing…")},
            {MaintenanceRun::FrequencyCurves, QStringLiteral("Frequency Curves"),
             QStringLiteral("Calculates the frequency curve and Low/Mid/High balance for tracks that are "
                            "missing them."),
             QStringLiteral("Compute Missing Frequency Curves"), QStringLiteral("Computing…")},
            {MaintenanceRun::Durations, QStringLiteral("Durations"),
             QStringLiteral("Reads the track length again for any track where duration is missing."),
             QStringLiteral("Recompute Missing Durations"), QStringLiteral("Recomputing…")},
            {MaintenanceRun::MixTypes, QStringLiteral("Mix Types"),
             QStringLiteral("Re-scans every track title and applies the detected mix type (Original, "
                            "Remix, Edit, etc.). Existing mix types are overwritten when a pattern "
                            "matches, or cleared when none does."),
             QStringLiteral("Apply Mix Types to Existing Tracks"), QStringLiteral("Applying…")},
            {MaintenanceRun::LabelGenres, QStringLiteral("Label Genres"),
             QStringLiteral("Adds each track's genre to its label. QUELTO does this automatically on "
                            "import – use this only if older labels are missing genres."),
             QStringLiteral("Sync Label Genres from Tracks"), QStringLiteral("Syncing…")},
            {MaintenanceRun::LabelTempos, QStringLiteral("Label Tempo Ranges"),
             QStringLiteral("Updates each label's BPM range from its tracks. QUELTO does this "
                            "automatically on import – use this only if older labels are missing BPM "
                            "ranges."),
             QStringLiteral("Sync Label Tempo Ranges from Tracks"), QStringLiteral("Syncing…")},
        };
        for (const RunBlock& block : blocks) {
            auto* section = new BulkActionSection(block.title, block.footer, block.button, block.running);
            m_runs[static_cast<int>(block.run)] = section;
            // The run is copied into the handler because the table is local to the constructor and
            // is gone by the time of a click.
            connect(section, &BulkActionSection::triggered, this, [this, run = block.run] {
                // Set before start(), so that a state change sent from within start() already
                // shows its status. It also covers a run that ends without this pane having seen
                // it running.
                m_ranHere[static_cast<int>(run)] = true;
                m_links.runs->start(run);
            });
            addSection(section);
            // Picks up the present state at once, as a run may already be under way when the pane
            // is created.
            showRun(block.run);
        }
        // Connected after the loop because showRun() uses the section of the reported run without
        // a null check.
        connect(m_links.runs, &MaintenanceRunner::stateChanged, this, &DataPane::showRun);
    }

    if (m_links.exportCsv) {
        auto* exports = new SettingsSection(
            QStringLiteral("Export to CSV"),
            QStringLiteral("Exports your data as comma-separated values. Each file includes every "
                           "field, including audio analysis metrics."));
        QVBoxLayout* column = paddedColumn(exports, 10);
        const std::pair<DataExport, QString> buttons[] = {
            {DataExport::Tracks, QStringLiteral("Export Tracks…")},
            {DataExport::Labels, QStringLiteral("Export Labels…")},
            {DataExport::Submissions, QStringLiteral("Export Submissions…")},
            {DataExport::Playlists, QStringLiteral("Export Playlists…")},
        };
        for (const auto& [kind, title] : buttons) {
            auto* button = new ui::BulkActionButton(title, true, {});
            column->addWidget(button);
            m_exports[static_cast<int>(kind)] = button;
            // The kind is copied for each button, and window() is asked at the time of the click,
            // when the pane sits in its final window.
            connect(button, &ui::BulkActionButton::triggered, this,
                    [this, kind = kind] { m_links.exportCsv(kind, window()); });
        }
        addSection(exports);
    }

    // Both titles are the same because this section is not put into the running state; the reset
    // happens within the confirmation's callback.
    m_columns = new BulkActionSection(
        QStringLiteral("Column Layouts"),
        QStringLiteral("Restores the default columns, order, and widths for the Library, My Tracks, "
                       "and Labels tables. Doesn't affect your tracks or any other settings."),
        QStringLiteral("Reset Column Layouts"), QStringLiteral("Reset Column Layouts"));
    connect(m_columns, &BulkActionSection::triggered, this, &DataPane::confirmResetColumns);
    // Hiding the section is what keeps an empty function from being called, as the confirmation
    // calls resetColumnLayouts without a check.
    m_columns->setVisible(static_cast<bool>(m_links.resetColumnLayouts));
    addSection(m_columns);

    auto* missing = new SettingsSection(
        QStringLiteral("Missing Files"),
        QStringLiteral("Moves tracks that QUELTO can no longer find on disk to Recently Deleted. "
                       "Your audio files are never deleted."));
    // Created without a title; refreshCounts() supplies one that includes the count. The trash
    // button below works the same way.
    m_removeMissing = new ui::DestructiveActionButton(QString());
    paddedColumn(missing, 0)->addWidget(m_removeMissing);
    connect(m_removeMissing, &ui::ActionButton::triggered, this, &DataPane::confirmRemoveMissing);
    addSection(missing);

    auto* trash = new SettingsSection(
        QStringLiteral("Recently Deleted"),
        QStringLiteral("Tracks you remove stay hidden until you restore them in the Library playlist "
                       "menu, or empty trash here. Files on disk are not deleted. Re-importing the "
                       "same audio brings a hidden track back."));
    QVBoxLayout* trashColumn = paddedColumn(trash, 8);
    m_emptyTrash = new ui::DestructiveActionButton(QString());
    m_trashStatus = new ThemedLabel(QString(), theme::font12(), &theme::Scheme::textSecondary);
    m_trashStatus->hide();
    trashColumn->addWidget(m_emptyTrash);
    trashColumn->addWidget(m_trashStatus);
    connect(m_emptyTrash, &ui::ActionButton::triggered, this, &DataPane::confirmEmptyTrash);
    addSection(trash);

    auto* reset = new SettingsSection(
        QStringLiteral("Reset Library"),
        QStringLiteral("Resets QUELTO's library only – tracks, labels, playlists, submissions, tags, "
                       "and watched folders. Short-file skipping goes back to 60 seconds. If analysis "
                       "was paused, it starts again. Your audio files on disk are not touched, moved, "
                       "or deleted."));
    m_reset = new ui::DestructiveActionButton(QStringLiteral("Reset Library…"));
    paddedColumn(reset, 0)->addWidget(m_reset);
    connect(m_reset, &ui::ActionButton::triggered, this, &DataPane::confirmReset);
    // As with the column layouts, the section is hidden when there is no function to call, since
    // the typed prompt does not check for one.
    reset->setVisible(static_cast<bool>(m_links.resetLibrary));
    addSection(reset);

    // Both observers get the pane as their context, and each change recomputes the buttons from
    // current values instead of adjusting the previous state.
    if (m_links.observeTracks) {
        m_links.observeTracks(this, [this] { refreshCounts(); });
    }
    if (m_links.observeLibraryOpen) {
        m_links.observeLibraryOpen(this, [this] { refreshLibraryActions(); });
    }
    // Must stay last: it sets titles and enabled states on buttons created above, including those
    // that have no title yet.
    refreshLibraryActions();
}

// Applies the library's open state to the runs, the exports and the reset. Resetting the column
// layouts is left out and stays usable while the library is closed.
void DataPane::refreshLibraryActions()
{
    const bool open = isLibraryOpen();
    for (BulkActionSection* section : m_runs) {
        // Entries are null where the constructor made no section, as when there is no runner; the
        // exports are checked for the same reason.
        if (section) {
            section->setAvailable(open);
        }
    }
    for (ui::BulkActionButton* button : m_exports) {
        if (button) {
            button->setActionEnabled(open);
        }
    }
    m_reset->setActionEnabled(open);
    // The two counted buttons depend on the open state as well, so they are refreshed together
    // with the rest.
    refreshCounts();
}

void DataPane::showRun(MaintenanceRun run)
{
    BulkActionSection* section = m_runs[static_cast<int>(run)];
    const MaintenanceRunner::State& state = m_links.runs->state(run);
    // A run under way shows on every pane (its button stays blocked); its line stays on the
    // panes that saw it run. What an earlier pane's run left is not this pane's to show.
    bool& ranHere = m_ranHere[static_cast<int>(run)];
    // Once set, the flag stays set. A pane opened during a run sees running as true and keeps the
    // final status afterwards; one opened after the run has ended keeps false and shows an empty
    // line.
    ranHere = ranHere || state.running;
    section->setRunning(state.running);
    section->setStatus(ranHere ? state.status : QString());
}

// Reads both counts afresh and rewrites titles and enabled states. It checks the open state itself
// because track changes call it directly.
void DataPane::refreshCounts()
{
    const qint64 missing = countOf(m_links.missingFileCount);
    m_removeMissing->setTitle(removeMissingButtonTitle(missing));
    const bool open = isLibraryOpen();
    // Needs an open library, at least one missing file and a function to call: 3 missing files
    // enable the button, 0 disable it. The confirmation calls that function unchecked and relies
    // on this test.
    m_removeMissing->setActionEnabled(open && missing > 0 && m_links.trashUnreachable);
    const qint64 trashed = countOf(m_links.trashCount);
    m_emptyTrash->setTitle(emptyTrashButtonTitle(trashed));
    m_emptyTrash->setActionEnabled(open && trashed > 0 && m_links.emptyTrash);
}

// The count is read again at the click, so the dialog shows the present number, and nothing opens
// if the last missing file has been found since the button was refreshed.
void DataPane::confirmRemoveMissing()
{
    const qint64 count = countOf(m_links.missingFileCount);
    if (m_confirm || count <= 0) {
        return;
    }
    const ConfirmationTexts texts = removeMissingConfirmation(count);
    // The callback holds its own copy of the function and does not touch the pane.
    m_confirm = ui::openConfirmation(window(),
                                     {texts.title, texts.message, QStringLiteral("Remove"),
                                      QStringLiteral("Cancel")},
                                     [trash = m_links.trashUnreachable] { trash(); });
}

// Follows the same pattern as removing missing files: one dialog at a time, with a fresh count
// that must be above zero.
void DataPane::confirmEmptyTrash()
{
    const qint64 count = countOf(m_links.trashCount);
    if (m_confirm || count <= 0) {
        return;
    }
    const ConfirmationTexts texts = emptyTrashConfirmation(count);
    m_confirm = ui::openConfirmation(
        window(), {texts.title, texts.message, QStringLiteral("Empty Trash"), QStringLiteral("Cancel")},
        [this] {
            // The answer may come after the pane has been closed, so the completion handler holds
            // a guarded pointer and does nothing once the pane is gone.
            QPointer<DataPane> pane(this);
            m_links.emptyTrash([pane](bool emptied) {
                // A failed purge is logged by the library; the line claims only what happened.
                if (pane && emptied) {
                    pane->m_trashStatus->setText(QStringLiteral("Trash emptied."));
                    pane->m_trashStatus->show();
                }
            });
        });
}

// No count or open library is needed here; an open confirmation is the one thing that stops it.
void DataPane::confirmResetColumns()
{
    if (m_confirm) {
        return;
    }
    m_confirm = ui::openConfirmation(
        window(),
        {QStringLiteral("Reset Column Layouts?"),
         QStringLiteral("Restores the default columns, order, and widths for Library, My Tracks, and "
                        "Labels. Your tracks and other settings stay untouched."),
         QStringLiteral("Reset"), QStringLiteral("Cancel")},
        [this] {
            m_links.resetColumnLayouts();
            // Written after the reset call has returned, so the line and the log entry follow the
            // action and do not appear when the dialog is cancelled.
            m_columns->setStatus(QStringLiteral("Column layouts reset to defaults."));
            Logger::app().info(QStringLiteral("Column layouts reset to defaults."));
        });
}

// First of two steps; confirming it opens the typed prompt. Both pointers are checked, because the
// first dialog may be gone while the prompt is still open, and a second reset must not start
// beside it.
void DataPane::confirmReset()
{
    if (m_confirm || m_prompt) {
        return;
    }
    m_confirm = ui::openConfirmation(
        window(),
        {QStringLiteral("Reset QUELTO Library?"),
         QStringLiteral("This only resets QUELTO's library – every track, label, playlist, submission, "
                        "tag, and custom reference curve in the app. Your audio files on disk are not "
                        "touched, moved, or deleted. This action cannot be undone."),
         QStringLiteral("Continue"), QStringLiteral("Cancel")},
        [this] { openResetPrompt(); });
}

void DataPane::openResetPrompt()
{
    // A new alert each time: the field starts empty whatever was typed before.
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("resetTypeInput"));
    field->setPlaceholderText(QStringLiteral("Type RESET"));
    // Reset is always enabled: without the exact word it only closes the alert. Return presses
    // it once the word is typed, and does nothing before.
    QMessageBox* alert = ui::makeTypedConfirmation(
        window(),
        {QStringLiteral("Type RESET to confirm"), QStringLiteral("This is your last chance to cancel."),
         QStringLiteral("Reset"), QStringLiteral("Cancel")},
        field, &resetWordMatches,
        [this, field] {
            // The button can be pressed with any text, so this test is what actually guards the
            // reset. The call is queued on the pane, so it is dropped if the pane is destroyed
            // before it runs.
            if (resetWordMatches(field->text())) {
                // Started once the alert has closed.
                QMetaObject::invokeMethod(this, [this] { m_links.resetLibrary(); }, Qt::QueuedConnection);
            }
        });
    // Stored before the alert opens, so that confirmReset() sees the prompt for as long as it
    // exists.
    m_prompt = alert;
    alert->setWindowModality(Qt::WindowModal);
    // open() returns at once and blocks only this window; the outcome arrives through the callback
    // above.
    alert->open();
}

}  // namespace quelto::settings::views
