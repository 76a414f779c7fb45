#pragma once

#include <QWidget>

#include "inspector/views/track_inspector_view.h"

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
// selected track is handed to the inspector; its close button empties the selection.
class LibraryInspectorSlot final : public QWidget {
    Q_OBJECT
public:
    LibraryInspectorSlot(library::LibraryBrowserEngine& engine, MainWindowState& state,
                         const library::TrackList& live, const library::TrackList* trash,
                         Preferences& preferences, inspector::TrackInspectorView::Links links,
                         QWidget* parent = nullptr);

    inspector::TrackInspectorView* inspector() const { return m_view; }

private:
    void follow();

    library::LibraryBrowserEngine& m_engine;
    MainWindowState& m_state;
    inspector::TrackInspectorView* m_view = nullptr;
};

}  // namespace quelto::app
