/*
 * Keeps the inspector beside the library table in step with what should be inspected. Selection,
 * filter and track list signals all lead to follow, which asks inspectedTrack for the track and
 * then fills and shows the inspector or hides the slot. InspectorHold keeps the id of a track that
 * a filter took out of the selection, and m_heldIn the list to look it up in. beforeNarrowing has
 * to run before the selection shrinks, because it reads the inspected track from the old one.
 */
#include "app/views/library_inspector_slot.h"

#include <QHBoxLayout>
#include <QLayout>

#include "app/main_window_state.h"
#include "inspector/views/inspector_parts.h"
#include "library/library_browser_engine.h"
#include "library/track_list.h"
#include "ui/focus_handover.h"
#include "ui/inspector_width.h"

namespace quelto::app {

LibraryInspectorSlot::LibraryInspectorSlot(library::LibraryBrowserEngine& engine,
                                           MainWindowState& state, const library::TrackList& live,
                                           const library::TrackList* trash,
                                           Preferences& preferences,
                                           inspector::TrackInspectorView::Links links,
                                           std::function<void(inspector::TrackInspectorView&)> whenMade,
                                           QWidget* parent)
    : QWidget(parent), m_engine(engine), m_state(state), m_live(live), m_trash(trash)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new inspector::Divider(this, Qt::Vertical));
    // Replaces whatever onClose the caller passed. The hold goes first: the emptied selection can
    // run follow through selectionsChanged, and a hold still in place would keep the track on
    // show.
    links.onClose = [this] {
        m_hold.release();
        m_state.setLibrarySelection({});
        follow();  // a held track closes though the selection was empty already
    };
    // The links are moved out of this lambda when it runs, so it serves for one making of the
    // inspector; preferences is kept by reference and must still be alive then.
    m_later = new ui::LaterPart(this, [this, links = std::move(links), &preferences,
                                       whenMade = std::move(whenMade)]() mutable {
        make(std::move(links), preferences, whenMade);
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    connect(&state, &MainWindowState::selectionsChanged, this, &LibraryInspectorSlot::follow);
    connect(&engine, &library::LibraryBrowserEngine::filterStateChanged, this, &LibraryInspectorSlot::follow);
    for (const library::TrackList* list : {&live, trash}) {
        if (!list) {
            continue;
        }
        connect(list, &QAbstractItemModel::dataChanged, this, &LibraryInspectorSlot::follow);
        connect(list, &QAbstractItemModel::modelReset, this, &LibraryInspectorSlot::follow);
        connect(list, &QAbstractItemModel::rowsInserted, this, &LibraryInspectorSlot::follow);
        connect(list, &QAbstractItemModel::rowsRemoved, this, &LibraryInspectorSlot::follow);
    }
    follow();
}

// Forces the making now if its turn has not come yet, so follow can use m_view straight after this
// call.
inspector::TrackInspectorView* LibraryInspectorSlot::inspector()
{
    m_later->ensure();
    return m_view;
}

void LibraryInspectorSlot::make(inspector::TrackInspectorView::Links links,
                                Preferences& preferences,
                                const std::function<void(inspector::TrackInspectorView&)>& whenMade)
{
    m_view = new inspector::TrackInspectorView(std::move(links), this);
    // Discard ends a hold: the form holds nothing unsaved any more.
    connect(&m_view->model(), &inspector::TrackInspectorModel::draftReset, this,
            [this](bool byRepublish) {
                if (!byRepublish && m_hold.held()) {
                    follow();
                }
            });
    ui::bindInspectorWidth(m_view, preferences);
    layout()->addWidget(m_view);
    if (whenMade) {
        whenMade(*m_view);
    }
}

void LibraryInspectorSlot::beforeNarrowing(const QSet<QString>& selection,
                                           const QSet<QString>& kept)
{
    // isHidden tells whether the slot itself was closed; isVisible would also be false while the
    // whole tab is in the background, and the edits would then lose their hold.
    const storage::Track* shown = m_engine.inspectedTrack(selection);
    if (!shown || !m_view || isHidden()) {
        return;
    }
    m_hold.beforeNarrowing(selection, kept, shown->id.value,
                           m_view->model().hasUnsavedMetadataChanges());
    // The list is remembered because the scope may change during the hold: a track held from the
    // live list is still looked up there after a switch to Recently Deleted.
    if (m_hold.held()) {
        m_heldIn = m_engine.filterState().selectedPlaylist.isRecentlyDeleted() ? m_trash : &m_live;
    }
}

const storage::Track* LibraryInspectorSlot::inspectedTrack()
{
    const QSet<QString>& selection = m_state.librarySelection();
    const std::optional<QString> id = m_hold.inspectedId(selection);
    if (!id) {
        return nullptr;
    }
    // A selection is resolved by the engine; the held id counts while nothing is selected.
    if (!selection.isEmpty()) {
        return m_engine.inspectedTrack(selection);
    }
    const storage::Track* held = m_heldIn ? m_heldIn->find(*id) : nullptr;
    if (!held) {
        m_hold.release();  // the track left its list: deleted, restored or purged
    }
    return held;
}

void LibraryInspectorSlot::follow()
{
    const storage::Track* track = inspectedTrack();
    if (track) {
        inspector()->setTrack(*track);
        // Tested after setTrack, so the answer reflects the form as it stands with the newest
        // version of the track.
        if (m_state.librarySelection().isEmpty() &&
            !m_hold.keepOnlyWithEdits(m_view->model().hasUnsavedMetadataChanges())) {
            track = nullptr;  // the held edits were saved or discarded: nothing is selected
        }
    }
    if (!track) {
        // Focus moves before the slot hides, since Qt picks the next widget itself once a focused
        // one disappears.
        if (m_successor && !isHidden()) {
            ui::passFocusFrom({this}, m_successor());
        }
        setVisible(false);  // the inspector's hide writes pending notes and links
        return;
    }
    setVisible(true);
}

}  // namespace quelto::app
