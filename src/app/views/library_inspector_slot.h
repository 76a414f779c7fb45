#pragma once

#include <QWidget>
#include <functional>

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
class LibraryInspectorSlot final : public QWidget {
    Q_OBJECT
public:
    LibraryInspectorSlot(library::LibraryBrowserEngine& engine, MainWindowState& state,
                         const library::TrackList& live, const library::TrackList* trash,
                         Preferences& preferences, inspector::TrackInspectorView::Links links,
                         std::function<void(inspector::TrackInspectorView&)> whenMade = {},
                         QWidget* parent = nullptr);

    inspector::TrackInspectorView* inspector();

private:
    void make(inspector::TrackInspectorView::Links links, Preferences& preferences,
              const std::function<void(inspector::TrackInspectorView&)>& whenMade);
    void follow();

    library::LibraryBrowserEngine& m_engine;
    MainWindowState& m_state;
    inspector::TrackInspectorView* m_view = nullptr;
    ui::LaterPart* m_later = nullptr;
};

}  // namespace quelto::app
