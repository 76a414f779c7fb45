// The Library tab's row actions: the row menu of a right click, the double click, Space, the
// batch metadata edit sheet and the label ranking kept ready for the submission submenu. Every
// change goes through the library model, one operation (one transaction) per action.
#include <QMenu>

#include "app/main_window_state.h"
#include "app/views/library_tab.h"
#include "app/views/track_reveal.h"
#include "labels/labels_view_model.h"
#include "library/label_ranking_prefetch.h"
#include "library/library_browser_engine.h"
#include "library/library_table_model.h"
#include "library/library_view_model.h"
#include "library/views/batch_edit_sheet.h"
#include "library/views/library_dialogs.h"
#include "library/views/library_table_pane.h"
#include "library/views/library_track_table.h"
#include "library/views/track_row_menu.h"
#include "platform/file_manager.h"

namespace quelto::app {

// Installs its handlers on the pane's table, so m_pane must exist before this runs. The ranking
// prefetch is made only with a linked library model; otherwise m_ranking stays null and
// makeRowMenu passes that null on.
void LibraryTab::setUpRowActions()
{
    library::LibraryTrackTable* table = m_pane->table();
    table->setRowMenuHandler([this](const QStringList& ids, const QPoint& at) {
        if (QMenu* menu = makeRowMenu(ids)) {
            menu->popup(at);
        }
    });
    // Only the first id is started. The queue comes from the shown rows, not from the ids passed
    // in.
    table->setPrimaryAction([this](const QStringList& ids) {
        if (!ids.isEmpty()) {
            playRow(ids.front());
        }
    });
    table->setSpaceHandler([this] { return handleSpace(); });

    if (library::LibraryViewModel* model = m_links.library) {
        labels::LabelsViewModel* labels = m_links.labels;
        // The label list is read when the prefetch asks for it, so later label edits are seen;
        // without a labels model it is empty.
        m_ranking = new library::LabelRankingPrefetch(
            *model,
            [labels] { return labels ? labels->labels() : std::vector<labels::Label>{}; }, this);
        // Only a change of the Library's own set restarts it (the window's signal covers every
        // tab's selection).
        const auto follow = [this](const QSet<QString>& selection) {
            // If the set {a, b} is reported twice, the second report does nothing. The remembered
            // set starts empty, so an empty first selection starts nothing either.
            if (selection != m_rankedSelection) {
                m_rankedSelection = selection;
                m_ranking->selectionChanged(selection);
            }
        };
        if (MainWindowState* state = m_links.state) {
            connect(state, &MainWindowState::selectionsChanged, m_ranking,
                    [state, follow] { follow(state->librarySelection()); });
            // The signal reports later changes only, so the selection already held is fed in once
            // by hand.
            follow(state->librarySelection());
        } else {
            connect(table, &library::LibraryTrackTable::selectionEdited, m_ranking, follow);
        }
    }
}

// Collects the rows in display order. Rows for which the model gives no track are skipped, so the
// result can be shorter than rowCount(). The pointers are borrowed, and playRow uses them at once.
std::vector<const storage::Track*> LibraryTab::shownRows() const
{
    std::vector<const storage::Track*> rows;
    const int count = m_model->rowCount();
    rows.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        if (const storage::Track* track = m_model->trackAt(row)) {
            rows.push_back(track);
        }
    }
    return rows;
}

void LibraryTab::playRow(const QString& trackId)
{
    library::playAmong(shownRows(), trackId, m_links.play);
}

// Returns false when the key is to be ignored and true when it was taken, even if no player
// callback is linked.
bool LibraryTab::handleSpace()
{
    const QSet<QString>& selection = m_pane->table()->selectedIds();
    // The size test comes first because begin() of an empty set must not be dereferenced. A single
    // selected track without a row in the table counts as not shown.
    const bool shown = selection.size() == 1 && m_model->rowOf(*selection.begin()) >= 0;
    switch (library::spaceKeyAction(selection, shown, m_model->currentTrackId())) {
        case library::SpaceKeyAction::Ignore:
            return false;
        case library::SpaceKeyAction::TogglePlayPause:
            if (m_links.togglePlayPause) {
                m_links.togglePlayPause();
            }
            return true;
        case library::SpaceKeyAction::Play:
            // Relies on spaceKeyAction answering Play only for a selection that is not empty.
            playRow(*selection.begin());
            return true;
    }
    return false;
}

std::optional<QString> LibraryTab::resolveTrackFile(const storage::Track& track)
{
    return revealableTrackFile(track, m_links.pool);
}

// Callbacks the links leave empty are copied as they are, since an empty one is how the menu
// learns that an action is not on offer.
QMenu* LibraryTab::makeRowMenu(const QStringList& ids)
{
    library::TrackRowMenu::Request request;
    request.ids = ids;
    // The menu counts and acts on every displayed target, loaded as a row or not.
    request.shownRows = m_model->displayedTracks(ids);
    request.rowsAreTargets = true;
    request.recentlyDeleted = m_engine->filterState().selectedPlaylist.isRecentlyDeleted();

    library::TrackRowMenu::Actions actions;
    actions.play = [this](const storage::Track& track) { playRow(track.id.value); };
    actions.applyFilter = [this](const library::FilterShortcut& shortcut) {
        // The inner lambda holds the shortcut by reference, so editState has to run it before
        // applyFilter returns.
        editState([&shortcut](library::LibraryFilterState& state) {
            library::applyFilterShortcut(state, shortcut);
        });
    };
    actions.newPlaylist = [this](const QStringList& trackIds) { m_dialogs->askNewPlaylist(trackIds); };
    actions.remove = [this](const QStringList& trackIds) {
        // The set drops order and repeats: a, b, a becomes {a, b}.
        m_dialogs->askRemoveTracks(QSet<QString>(trackIds.begin(), trackIds.end()));
    };
    actions.resolveFile = [this](const storage::Track& track) { return resolveTrackFile(track); };
    actions.reveal = m_links.revealFile ? m_links.revealFile
                                        : [](const QString& path) { showInFileManager(path); };
    actions.compare = m_links.compareProfiles;
    actions.createCurve = m_links.createCustomCurve;
    actions.editMetadata = [this](const QStringList& trackIds) { openBatchEdit(trackIds); };
    // Without a library model these actions stay unset, while editMetadata is still set and ends
    // in openBatchEdit returning null.
    if (library::LibraryViewModel* model = m_links.library) {
        library::TrackRowMenu::addModelActions(actions, *model);
    }
    if (labels::LabelsViewModel* labels = m_links.labels) {
        actions.labels = [labels] { return labels->labels(); };
    }
    actions.liveSubmissions = m_links.liveSubmissions;
    actions.createSubmissions = m_links.createSubmissions;
    actions.createAndOpenSubmission = m_links.createAndOpenSubmission;
    actions.ranking = m_ranking;
    return library::TrackRowMenu::build(request, actions, this);
}

// The QPointer turns null when the sheet is destroyed, so callers get null and not a dangling
// pointer.
library::BatchEditSheet* LibraryTab::batchEditSheet() const { return m_batchSheet.data(); }

library::BatchEditSheet* LibraryTab::openBatchEdit(const QStringList& ids)
{
    if (!m_links.library) {
        return nullptr;
    }
    // m_batchSheet is handed over so that one pointer keeps track of the open sheet between calls.
    return library::BatchEditSheet::reopen(m_batchSheet, ids, *m_links.library, this);
}

}  // namespace quelto::app
