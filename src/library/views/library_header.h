#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "library/library_filter_state.h"
#include "ui/pill_row.h"

class QLineEdit;
class QMenu;
class QHBoxLayout;
class QToolButton;

namespace quelto::ui {
class ActionButton;
class FilterDropdown;
class FilterDropdownBase;
class FlowLayout;
class MoreFiltersLabel;
class MultiSelectFilterDropdown;
}  // namespace quelto::ui

namespace quelto::library {

class LibraryBrowserEngine;
class LibraryScopeButton;
class LibrarySearchBox;

// The texts of the Library toolbar.
namespace header_texts {
inline const QString kSearchPlaceholder = QStringLiteral("Search tracks…");
inline const QString kExport = QStringLiteral("Export");
inline const QString kFindNew = QStringLiteral("Find new");
inline const QString kImport = QStringLiteral("Import");
inline const QString kExportFiltered = QStringLiteral("Export the tracks you see as CSV");
inline const QString kExportAll = QStringLiteral("Export all tracks as CSV");
inline const QString kFindingNewFiles = QStringLiteral("Looking for new files…");
inline const QString kNoWatchedFolders =
    QStringLiteral("No folders are being watched. Add one in Settings under General.");
inline const QString kFindNewHelp =
    QStringLiteral("Look through watched folders for new files (Ctrl+Shift+R)");
inline const QString kImportWaitForAnalysis =
    QStringLiteral("Wait for current analysis to finish before importing more tracks.");
inline const QString kImportHelp = QStringLiteral("Import Folder… (Ctrl+Shift+O)");
inline const QString kExportMissing = QStringLiteral("CSV export is not available yet");
inline const QString kClearAll = QStringLiteral("Clear All");
}  // namespace header_texts

// The Find new button's tooltip: the first rule that applies.
QString rescanHelpText(bool hasWatchedFolders, bool isFindingNewFiles);
// The Rating filter's option text: "★★★★★" for 5, else n stars and a plus ("★★★+").
QString ratingOptionText(qint64 stars);

// One removable pill of the active filters: its text, an optional symbol, and the edit that
// removes just that filter from a state.
struct FilterPill {
    QString text;
    QString icon;
    std::function<void(LibraryFilterState&)> remove;
};
// The pills of a state, in the order they are shown. `playlistName` names a playlist id (a
// null text: no such playlist, no pill).
std::vector<FilterPill> activeFilterPills(
    const LibraryFilterState& state, const std::function<QString(const QString&)>& playlistName);

// The Library tab's header: the toolbar (search field, scope slot, Export, Find new, Import),
// the filter bar, the tag chips and the active-filter pills with "Clear All". Every control
// reads and writes the browser engine's filter state; the search text reaches the list 200 ms
// after the last edit.
class LibraryHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchDelayMs = 200;

    struct Actions {
        // Export these ids (none: every live track) under a file-name part. None: no export
        // yet, the button stays disabled.
        std::function<void(const std::optional<QStringList>& ids, const QString& namePart)>
            exportTracks;
        std::function<void()> findNewFiles;
        std::function<void()> importTracks;
        // The scope menu's playlist commands (none: the item is left out).
        std::function<void()> createPlaylist;
        std::function<void(const QString& playlistId, const QString& name)> renamePlaylist;
        std::function<void(const QString& playlistId)> deletePlaylist;
    };

    LibraryHeader(LibraryBrowserEngine& engine, Actions actions, QWidget* parent = nullptr);

    // --- what the owner tells the header ---
    void setWatchState(bool hasWatchedFolders, bool isFindingNewFiles);
    void setAnalysisInFlight(bool inFlight);
    // The library's tags, in their order: id and name.
    void setTags(std::vector<std::pair<QString, QString>> tags);
    // The user playlists (id and name, in menu order) and the number of deleted tracks.
    void setPlaylists(std::vector<std::pair<QString, QString>> playlists);
    void setTrashedCount(int count);

    void focusSearch();
    void exportVisibleTracks();

    // --- for tests and pictures ---
    QLineEdit* searchField() const { return m_search; }
    bool isSearchPending() const { return m_searchTimer.isActive(); }
    ui::ActionButton* exportButton() const { return m_export; }
    ui::ActionButton* findNewButton() const { return m_findNew; }
    ui::ActionButton* importButton() const { return m_import; }
    ui::FilterDropdownBase* dropdown(const QString& title) const;
    ui::MoreFiltersLabel* moreFilters() const { return m_moreFilters; }
    QMenu* moreFiltersMenu() const { return m_moreMenu; }
    LibrarySearchBox* searchBox() const { return m_searchBox; }
    LibraryScopeButton* scopeButton() const { return m_scope; }
    QMenu* scopeMenu() const { return m_scopeMenu; }
    QString scopeTitle() const;
    QWidget* tagRow() const { return m_tagRow; }
    ui::PillRow* pillsStrip() const { return m_pillsArea; }
    QStringList pillTexts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar(QHBoxLayout* row);
    void buildFilterBar();
    void fillScopeMenu();
    void updateScopeFace();
    void fillMoreMenu();
    void edit(const std::function<void(LibraryFilterState&)>& change);
    void followState();
    void followOptions();
    void rebuildTags();
    void rebuildPills();
    void updateToolbar();

    LibraryBrowserEngine& m_engine;
    Actions m_actions;
    bool m_hasWatchedFolders = false;
    bool m_isFindingNewFiles = false;
    bool m_analysisInFlight = false;
    std::vector<std::pair<QString, QString>> m_tags;

    LibrarySearchBox* m_searchBox = nullptr;
    QLineEdit* m_search = nullptr;
    QTimer m_searchTimer;
    QTimer m_optionsTimer;  // the filter menus follow new options in a turn of their own
    // The option lists the menus were last given (shared with the engine's).
    QStringList m_shownGenres;
    QStringList m_shownArtists;
    QStringList m_shownLabels;
    QString m_pendingQuery;
    QHBoxLayout* m_toolbar = nullptr;
    LibraryScopeButton* m_scope = nullptr;
    QMenu* m_scopeMenu = nullptr;
    std::vector<std::pair<QString, QString>> m_playlists;
    int m_trashedCount = 0;
    ui::ActionButton* m_export = nullptr;
    ui::ActionButton* m_findNew = nullptr;
    ui::ActionButton* m_import = nullptr;

    ui::FlowLayout* m_filterFlow = nullptr;
    ui::MultiSelectFilterDropdown* m_genre = nullptr;
    ui::MultiSelectFilterDropdown* m_artist = nullptr;
    ui::MultiSelectFilterDropdown* m_key = nullptr;
    ui::MultiSelectFilterDropdown* m_label = nullptr;
    ui::FilterDropdown* m_origin = nullptr;
    ui::FilterDropdown* m_rating = nullptr;
    ui::MoreFiltersLabel* m_moreFilters = nullptr;
    QMenu* m_moreMenu = nullptr;

    QWidget* m_tagRow = nullptr;
    ui::FlowLayout* m_tagFlow = nullptr;
    // What the chips show: rebuilt only when the tags or their selection change.
    std::optional<std::pair<std::vector<std::pair<QString, QString>>, QSet<QString>>> m_chipsShown;
    ui::PillRow* m_pillsArea = nullptr;
    bool m_hasPills = false;  // the row holds the pills of m_pillKeys
    QStringList m_pillKeys;  // icon and text of each pill in the row
    bool m_following = false;
};

}  // namespace quelto::library
