#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "inspector/inspector_hold.h"
#include "inspector/views/track_inspector_view.h"
#include "library/library_table_state.h"
#include "library/views/library_track_table.h"
#include "mytracks/my_tracks_pipeline.h"
#include "mytracks/my_tracks_state.h"
#include "mytracks/my_tracks_table_model.h"
#include "mytracks/views/my_tracks_row_menu.h"
#include "ui/later_part.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;

namespace quelto {
class Preferences;
}

namespace quelto::analysis {
class WaveformPeaksCache;
}

namespace quelto::library {
class ArtworkCache;
class NoMatchState;
class ArtworkLoader;
class LibraryDialogs;
class LibraryScopeButton;
class LibrarySearchBox;
class LibraryTableModel;
class LibraryViewModel;
class TrackList;
}  // namespace quelto::library

namespace quelto::ui {
class EmptyStateView;
class PillRow;
class SecondaryActionButton;
}  // namespace quelto::ui

namespace quelto::mytracks {

class MyTracksFilterBar;

// The My Tracks tab: the producer's own tracks in the library's track table, with a search
// field, the playlist scope, the active-filter chips, paging, the count line, CSV export and
// the side inspector. The tab is built once and kept while other tabs show, so its state,
// debounce and observers live as long as the window's content.
class MyTracksView final : public QWidget {
    Q_OBJECT
public:
    struct Links {
        const library::TrackList* tracks = nullptr;    // the live tracks; required
        Preferences* preferences = nullptr;            // required
        // The playlists and their track lists; null: no playlists.
        library::LibraryViewModel* library = nullptr;
        // The toolbar's Export: these ids in display order under this file tag.
        std::function<void(const QStringList& ids, const QString& fileTag, QWidget* parent)>
            exportTracks;
        // None: no inspector. It is made a turn after the view, or as soon as a track needs it;
        // `inspectorMade` then gets it.
        std::optional<inspector::TrackInspectorView::Links> inspector;
        std::function<void(inspector::TrackInspectorView& view)> inspectorMade;
        // The files a drag of these ids offers; empty: rows are not dragged.
        library::LibraryTrackTable::DragFiles dragFiles;
        // The selection changed to these ids: their files may be looked up ahead of a drag.
        // Empty: nothing is looked up early.
        std::function<void(const QStringList& ids)> prefetchDrag;
        // The Sent column's submissions; unset: the column stays empty.
        SentSource sent;
        // The process's waveform peaks cache, which the library model clears for a track
        // whose sound changed; null: the Waveform cells show the placeholder.
        analysis::WaveformPeaksCache* peaks = nullptr;
        // The app's row thumbnails, which the library model clears when a track's artwork
        // changes; none: the view keeps its own.
        library::ArtworkCache* artworkCache = nullptr;
        // The row menu's player, submission store, sheets and file reveal.
        MyTracksRowMenu::Links rowMenu;
    };

    MyTracksView(Links links, QWidget* parent = nullptr);
    ~MyTracksView() override;

    // --- state ---
    const MyTracksState& state() const { return m_state; }
    void setFacets(const MyTracksFacets& facets);
    void setScope(const library::PlaylistSelection& scope);
    void setSortOrder(const library::TrackSortOrder& order);
    void setRowLimit(int limit);
    void clearAllFilters();

    // --- selection: track ids, owned by the window ---
    const QSet<QString>& selection() const { return m_selection; }
    void setSelection(const QSet<QString>& ids);

    // --- player ---
    void setCurrentTrack(const std::optional<QString>& trackId, bool playing);
    // Brings a displayed track's row into view, raising the row limit as needed.
    void revealTrack(const QString& trackId);

    // --- export ---
    void exportVisibleTracks();

    // --- reading, for the window and tests ---
    const QStringList& displayedIds() const { return m_displayed; }
    int ownWorkCount() const;
    QString countText() const;
    bool isShowingEmptyState() const;
    bool isShowingNoMatches() const;
    QString noMatchDetail() const;
    QStringList pagingButtonTitles() const;
    QStringList chipLabels() const;
    QLineEdit* searchField() const { return m_search; }
    library::LibrarySearchBox* searchBox() const { return m_searchBox; }
    library::LibraryScopeButton* scopePicker() const { return m_scope; }
    // The picker's menu, filled as when it opens.
    QMenu* scopeMenu();
    MyTracksFilterBar* filterBar() const { return m_filterBar; }
    // The toolbar row reports its width; several reports in one pass reduce to the largest, and
    // the filter bar wraps within it. 0 before the first report.
    void reportToolbarWidth(double width);
    double filterBarWidth() const { return m_filterBarWidth; }
    // The playlist dialogs (new, rename, delete); null without a library model.
    library::LibraryDialogs* dialogs() const { return m_dialogs.get(); }
    // The playlist actions the picker's menu offers now, by title.
    QStringList playlistActionTitles();
    ui::SecondaryActionButton* exportButton() const { return m_export; }
    // The row menu attaches through table()->setRowMenuHandler (ids acted on, where).
    library::LibraryTrackTable* table() const { return m_table; }
    MyTracksTableModel* tableModel() const { return m_model.get(); }
    // The submissions or the labels changed: the Sent column is read again.
    void submissionsChanged();
    // Null when the view has no inspector.
    inspector::TrackInspectorView* inspector();
    MyTracksRowMenu* rowMenu() const { return m_rowMenu; }
    bool isInspectorShown() const;
    // Applies pending changes now (tests; the view does it on the next turn).
    void flush();

Q_SIGNALS:
    // The user changed the selection (table, inspector close, pruning).
    void selectionEdited(const QSet<QString>& ids);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildFilterArea();
    QWidget* buildBody();
    QWidget* buildInspector();
    void attachRowMenu();
    void followTracks();
    void followPlaylists();
    void scheduleRecompute();
    void recompute();
    void afterFacetsChanged(const QString& oldSignature);
    void rebuildPaging();
    void rebuildChips();
    void rebuildScopePicker();
    void fillScopeMenu();
    void followInspector();
    void editSelection(const QSet<QString>& ids);
    const std::vector<storage::Playlist>& playlists() const;

    Links m_links;
    const library::TrackList& m_tracks;
    library::LibraryViewModel* m_library;
    Preferences& m_preferences;
    MyTracksState m_state;
    std::unique_ptr<MyTracksPipeline> m_pipeline;
    std::unique_ptr<MyTracksTableModel> m_model;
    std::unique_ptr<library::ArtworkCache> m_artworkCache;
    std::unique_ptr<library::ArtworkLoader> m_artwork;  // goes before the cache it fills
    QStringList m_displayed;
    QSet<QString> m_selection;
    // The inspected track that a filter hid with unsaved edits in the inspector.
    inspector::InspectorHold m_inspectorHold;
    bool m_hasLoadedFilterState = false;
    bool m_recomputeQueued = false;
    QTimer m_debounce;

    library::LibrarySearchBox* m_searchBox = nullptr;
    QLineEdit* m_search = nullptr;
    library::LibraryScopeButton* m_scope = nullptr;
    QMenu* m_scopeMenu = nullptr;
    MyTracksFilterBar* m_filterBar = nullptr;
    double m_filterBarWidth = 0;
    double m_reportedWidth = 0;
    bool m_widthReportQueued = false;
    std::unique_ptr<library::LibraryDialogs> m_dialogs;
    ui::SecondaryActionButton* m_export = nullptr;
    ui::PillRow* m_chipsRow = nullptr;
    QWidget* m_pagingBar = nullptr;
    QHBoxLayout* m_pagingRow = nullptr;
    QStackedWidget* m_body = nullptr;
    library::LibraryTrackTable* m_table = nullptr;
    QWidget* m_tablePage = nullptr;
    library::NoMatchState* m_noMatches = nullptr;
    ui::EmptyStateView* m_empty = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_inspectorSlot = nullptr;
    inspector::TrackInspectorView* m_inspector = nullptr;
    ui::LaterPart* m_laterInspector = nullptr;
    std::vector<library::PagingButton> m_paging;
    MyTracksRowMenu* m_rowMenu = nullptr;
};

}  // namespace quelto::mytracks
