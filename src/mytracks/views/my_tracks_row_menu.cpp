/*
 * Routes the track table's right click, double click and Space to a context menu or to playback. A
 * right click runs build(), which looks up the clicked ids through displayedTargets() and hands
 * them, with a set of callbacks, to the shared TrackRowMenu; the other two inputs end in play(),
 * which passes on the whole displayed list. The id-to-position index is filled on first lookup and
 * kept, so the owner must call displayedChanged() after each replacement of the list. One ranking
 * object lives as long as this menu: selectionChanged() feeds it and build() passes it to the
 * menu.
 */
#include "mytracks/views/my_tracks_row_menu.h"

#include <QMenu>
#include <QWidget>
#include <algorithm>

#include "library/library_view_model.h"
#include "library/row_actions.h"
#include "library/track_list.h"
#include "library/views/batch_edit_sheet.h"
#include "library/views/library_dialogs.h"
#include "library/views/library_track_table.h"
#include "library/views/track_row_menu.h"

namespace quelto::mytracks {

namespace {

// A ranker in the links wins over the library model. With neither, the prefetch is still created,
// around an empty ranker, so m_ranking is never null.
library::LabelRankingPrefetch* makeRanking(const MyTracksRowMenu::Links& links,
                                           library::LibraryViewModel* library, QObject* parent)
{
    // Copied rather than moved: build() reads links.labels again for every menu.
    library::LabelRankingPrefetch::LabelSource source = links.labels;
    if (links.ranker || !library) {
        return new library::LabelRankingPrefetch(links.ranker, std::move(source), parent);
    }
    return new library::LabelRankingPrefetch(*library, std::move(source), parent);
}

}  // namespace

MyTracksRowMenu::MyTracksRowMenu(Links links, Sources sources, QWidget* parent)
    : QObject(parent), m_links(std::move(links)), m_sources(std::move(sources)), m_parent(parent)
{
    // Reads the members, since both parameters were moved from in the initializer list.
    m_ranking = makeRanking(m_links, m_sources.library, this);
}

MyTracksRowMenu::~MyTracksRowMenu() = default;

void MyTracksRowMenu::attach(library::LibraryTrackTable& table)
{
    // All three handlers capture this, so the table must not call them once this object is gone;
    // MyTracksView deletes its table first.
    table.setRowMenuHandler([this](const QStringList& ids, const QPoint& at) {
        if (QMenu* menu = build(ids)) {
            menu->popup(at);
        }
    });
    table.setPrimaryAction([this](const QStringList& ids) {
        if (!ids.isEmpty()) {
            play(ids.front());
        }
    });
    table.setSpaceHandler([this] { return handleSpace(); });
}

// Ids that the library no longer holds are skipped. The view recomputes its list on a later turn,
// so after B is removed, a list still reading A, B, C gives the tracks A and C.
std::vector<const storage::Track*> MyTracksRowMenu::displayedTracks() const
{
    std::vector<const storage::Track*> rows;
    if (!m_sources.displayedIds || !m_sources.tracks) {
        return rows;
    }
    const QStringList& ids = m_sources.displayedIds();
    rows.reserve(static_cast<size_t>(ids.size()));
    for (const QString& id : ids) {
        if (const storage::Track* track = m_sources.tracks->find(id)) {
            rows.push_back(track);
        }
    }
    return rows;
}

void MyTracksRowMenu::play(const QString& trackId)
{
    library::playAmong(displayedTracks(), trackId, m_links.play);
}

bool MyTracksRowMenu::handleSpace()
{
    const QSet<QString> selection = m_sources.selection ? m_sources.selection() : QSet<QString>{};
    // The size test comes first, so begin() is read only when there is exactly one id. Two
    // selected rows, or one that a filter hides, give false.
    const bool shown =
        selection.size() == 1 && !displayedTargets({*selection.begin()}).empty();
    const std::optional<QString> current =
        m_sources.currentTrackId ? m_sources.currentTrackId() : std::nullopt;
    switch (library::spaceKeyAction(selection, shown, current)) {
        case library::SpaceKeyAction::Ignore:
            return false;
        case library::SpaceKeyAction::TogglePlayPause:
            // The key counts as handled even when no player function is set.
            if (m_links.togglePlayPause) {
                m_links.togglePlayPause();
            }
            return true;
        case library::SpaceKeyAction::Play:
            // Relies on Play being chosen only for a non-empty selection.
            play(*selection.begin());
            return true;
    }
    return false;
}

void MyTracksRowMenu::selectionChanged(const QSet<QString>& selection)
{
    m_ranking->selectionChanged(selection);
}

std::vector<const storage::Track*> MyTracksRowMenu::displayedTargets(const QStringList& ids) const
{
    if (ids.isEmpty() || !m_sources.displayedIds || !m_sources.tracks) {
        return {};
    }
    // Indexed once per displayed list, so repeated menus and Space presses don't walk the whole
    // list again.
    if (!m_positions) {
        m_positions = library::displayPositions(m_sources.displayedIds());
    }
    const library::TrackList* tracks = m_sources.tracks;
    return library::displayedTargets(ids, *m_positions,
                                     [tracks](const QString& id) { return tracks->find(id); });
}

QMenu* MyTracksRowMenu::build(const QStringList& ids)
{
    library::TrackRowMenu::Request request;
    request.ids = ids;
    // The menu counts its targets among every displayed track, loaded or not.
    request.shownRows = displayedTargets(ids);
    // Matches shownRows above, which holds just the tracks named by ids, not the full list.
    request.rowsAreTargets = true;
    request.ownWorkList = true;

    library::TrackRowMenu::Actions actions;
    actions.play = [this](const storage::Track& track) { play(track.id.value); };
    actions.revealTrack = m_links.revealTrack;
    actions.resolveFile = m_links.resolveFile;
    actions.reveal = m_links.reveal;
    actions.compare = m_links.compareProfiles;
    actions.createCurve = m_links.createCustomCurve;
    actions.editMetadata = [this](const QStringList& trackIds) { openBatchEdit(trackIds); };
    // Without dialogs both callbacks stay empty. The pointer is captured by value, so the dialogs
    // must outlive the menu.
    if (library::LibraryDialogs* dialogs = m_sources.dialogs) {
        actions.newPlaylist = [dialogs](const QStringList& trackIds) {
            dialogs->askNewPlaylist(trackIds);
        };
        actions.remove = [dialogs](const QStringList& trackIds) {
            dialogs->askRemoveTracks(QSet<QString>(trackIds.begin(), trackIds.end()));
        };
    }
    if (library::LibraryViewModel* model = m_sources.library) {
        library::TrackRowMenu::addModelActions(actions, *model);
    }
    if (const library::TrackList* tracks = m_sources.tracks) {
        // Any live track of the library, shown or not.
        actions.isLiveTrack = [tracks](const QString& id) { return tracks->find(id) != nullptr; };
    }
    actions.labels = m_links.labels;
    actions.liveSubmissions = m_links.liveSubmissions;
    actions.createSubmissions = m_links.createSubmissions;
    actions.createAndOpenSubmission = m_links.createAndOpenSubmission;
    actions.ranking = m_ranking;
    return library::TrackRowMenu::build(request, actions, m_parent);
}

// The QPointer clears itself when the sheet is destroyed, so this gives null then, not a dangling
// pointer.
library::BatchEditSheet* MyTracksRowMenu::batchEditSheet() const { return m_batchSheet.data(); }

library::BatchEditSheet* MyTracksRowMenu::openBatchEdit(const QStringList& ids)
{
    if (!m_sources.library) {
        return nullptr;
    }
    return library::BatchEditSheet::reopen(m_batchSheet, ids, *m_sources.library, m_parent);
}

}  // namespace quelto::mytracks
