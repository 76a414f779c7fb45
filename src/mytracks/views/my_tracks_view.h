#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "inspector/views/track_inspector_view.h"
#include "library/library_table_state.h"
#include "library/views/library_track_table.h"
#include "mytracks/my_tracks_pipeline.h"
#include "mytracks/my_tracks_state.h"
#include "mytracks/views/my_tracks_row_menu.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;

namespace quelto {
class Preferences;
}

namespace quelto::library {
class LibraryDialogs;
class LibraryTableModel;
class LibraryViewModel;
class TrackList;
}  // namespace quelto::library

namespace quelto::ui {
class EmptyStateView;
class FlowLayout;
class SecondaryActionButton;
}  // namespace quelto::ui

namespace quelto::mytracks {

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
        // None: no inspector.
        std::optional<inspector::TrackInspectorView::Links> inspector;
        // The files a drag of these ids offers; empty: rows are not dragged.
        library::LibraryTrackTable::DragFiles dragFiles;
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
    QComboBox* scopePicker() const { return m_scope; }
    // The playlist dialogs (new, rename, delete); null without a library model.
    library::LibraryDialogs* dialogs() const { return m_dialogs.get(); }
    // The playlist actions the picker's menu offers now, by title.
    QStringList playlistActionTitles() const;
    ui::SecondaryActionButton* exportButton() const { return m_export; }
    library::LibraryTrackTable* table() const { return m_table; }
    library::LibraryTableModel* tableModel() const { return m_model.get(); }
    inspector::TrackInspectorView* inspector() const { return m_inspector; }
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
    void followInspector();
    void editSelection(const QSet<QString>& ids);
    const std::vector<storage::Playlist>& playlists() const;

    Links m_links;
    const library::TrackList& m_tracks;
    library::LibraryViewModel* m_library;
    Preferences& m_preferences;
    MyTracksState m_state;
    std::unique_ptr<MyTracksPipeline> m_pipeline;
    std::unique_ptr<library::LibraryTableModel> m_model;
    QStringList m_displayed;
    QSet<QString> m_selection;
    bool m_hasLoadedFilterState = false;
    bool m_recomputeQueued = false;
    QTimer m_debounce;

    QLineEdit* m_search = nullptr;
    QComboBox* m_scope = nullptr;
    std::unique_ptr<library::LibraryDialogs> m_dialogs;
    ui::SecondaryActionButton* m_export = nullptr;
    QWidget* m_chipsRow = nullptr;
    ui::FlowLayout* m_chips = nullptr;
    QWidget* m_pagingBar = nullptr;
    QHBoxLayout* m_pagingRow = nullptr;
    QStackedWidget* m_body = nullptr;
    library::LibraryTrackTable* m_table = nullptr;
    QWidget* m_tablePage = nullptr;
    QWidget* m_noMatches = nullptr;
    QLabel* m_noMatchDetail = nullptr;
    ui::EmptyStateView* m_empty = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_inspectorSlot = nullptr;
    inspector::TrackInspectorView* m_inspector = nullptr;
    bool m_fillingScope = false;
    std::vector<library::PagingButton> m_paging;
    MyTracksRowMenu* m_rowMenu = nullptr;
};

}  // namespace quelto::mytracks
