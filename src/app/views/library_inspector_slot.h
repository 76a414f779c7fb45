#pragma once

#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include "inspector/inspector_hold.h"
#include "inspector/views/track_inspector_view.h"
#include "ui/later_part.h"

namespace quelto {
class Preferences;
}

namespace quelto::library {
class LibraryBrowserEngine;
class TrackList;
}  // namespace quelto::library

namespace quelto::app {

class MainWindowState;

// The Library tab's right-hand slot: while exactly one track is selected, a 1-pixel rule and the
// track inspector at the width the settings choose; hidden otherwise. Every republish of the
// selected track is handed to the inspector; its close button empties the selection. The
// inspector itself is made a turn after the slot, or as soon as a track needs it.
//
// A search or filter that hides the inspected track while the inspector holds unsaved edits
// takes the row out of the selection but not out of the inspector (InspectorHold), until the
// edits are saved or discarded.
class LibraryInspectorSlot final : public QWidget {
    Q_OBJECT
public:
    LibraryInspectorSlot(library::LibraryBrowserEngine& engine, MainWindowState& state,
                         const library::TrackList& live, const library::TrackList* trash,
                         Preferences& preferences, inspector::TrackInspectorView::Links links,
                         std::function<void(inspector::TrackInspectorView&)> whenMade = {},
                         QWidget* parent = nullptr);

    inspector::TrackInspectorView* inspector();

    // Where the keyboard goes when the inspector closes while it holds it (Save hid the track,
    // its close button, the track removed): the tab's list. Left alone, Qt hands it to whatever
    // follows the inspector in the focus chain (the analysis card's Pause).
    void setFocusSuccessor(std::function<QWidget*()> successor) { m_successor = std::move(successor); }

    // Before a filter narrows the selection to the rows in view: the inspected track stays
    // inspected when it goes with unsaved edits in the inspector.
    void beforeNarrowing(const QSet<QString>& selection, const QSet<QString>& kept);
    // The track held so, while nothing is selected.
    const std::optional<QString>& heldTrack() const { return m_hold.held(); }

private:
    void make(inspector::TrackInspectorView::Links links, Preferences& preferences,
              const std::function<void(inspector::TrackInspectorView&)>& whenMade);
    void follow();

    // The selected track of the scope's list, else the held one of the list it was held in.
    const storage::Track* inspectedTrack();

    library::LibraryBrowserEngine& m_engine;
    MainWindowState& m_state;
    const library::TrackList& m_live;
    const library::TrackList* m_trash;
    inspector::InspectorHold m_hold;
    const library::TrackList* m_heldIn = nullptr;
    inspector::TrackInspectorView* m_view = nullptr;
    ui::LaterPart* m_later = nullptr;
    std::function<QWidget*()> m_successor;
};

}  // namespace quelto::app
