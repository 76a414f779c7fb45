#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "library/library_table_state.h"
#include "platform/mount_table.h"
#include "watch/volume_path.h"

class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class QStackedWidget;

namespace quelto::import {
class ImportSessionStore;
}

namespace quelto::ui {
class EmptyStateView;
class InfoStrip;
class SecondaryActionButton;
struct RowEntry;
}  // namespace quelto::ui

namespace quelto::library {

class LibraryTableModel;
class LibraryTrackTable;
class TrackList;

// The Library tab's column around the track table: the scan strips, the permission strip and
// one strip per disconnected drive, the paging bar, the table (or the no-match state), and the
// count line under a 1-point line. The whole pane (or a larger area around it) takes drops of
// local files and folders.
//
// The pane owns no filters: the strips' buttons and the no-match state's "Clear All Filters"
// ask the owner through the actions, and the owner tells the pane what is narrowed.
class LibraryTablePane final : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        // The new-files strip's Import: the prompt's files, imported directly.
        std::function<void(const QStringList& paths)> importPaths;
        // The missing-files strip's Remove: these tracks to Recently Deleted.
        std::function<void(const QStringList& trackIds)> removeTracks;
        // The missing-files strip's Show: clear every filter, then narrow to these ids.
        std::function<void(const QStringList& trackIds)> showMissing;
        // A drive strip's Show Tracks (a name) or Show All (none).
        std::function<void(const std::optional<QString>& volumeName)> narrowToVolume;
        std::function<void()> clearAllFilters;
        // Local files and folders dropped on the pane, in drop order.
        std::function<void(const QStringList& paths)> dropPaths;
        // The permission strip's button: show a file in the file manager.
        std::function<void(const QString& path)> revealFile;
        // The mount table of the moment (for the drive strips).
        std::function<MountTable()> mounts;
    };

    // `library` is the list of live analysed tracks (the count line's N, the strips' input);
    // `model` the table's rows. The session may be null (no scan strips).
    LibraryTablePane(const TrackList& library, LibraryTableModel& model,
                     import::ImportSessionStore* session, Actions actions,
                     QWidget* parent = nullptr);
    ~LibraryTablePane() override;

    LibraryTrackTable* table() const { return m_table; }
    // The page shown in place of the strips below the scan strips, the paging bar and the
    // table while the library holds no track (the first-run page); none: the empty table.
    void setFirstRunPage(QWidget* page);
    bool isShowingFirstRun() const;
    QWidget* firstRunPage() const { return m_firstRun; }

    // --- what the owner tells the pane ---
    void setHasActiveFilters(bool active);
    // While set, an empty list shows this message in place of the table and the no-match
    // state (a scope that has nothing to list at all).
    void setEmptyScopeMessage(const std::optional<QString>& message);
    bool hasActiveFilters() const { return m_hasActiveFilters; }
    void setStatusOverride(const std::optional<QString>& text);
    void setVolumeFilter(const std::optional<QString>& volumeName);
    // Makes the track's row exist (raising the row limit as far as it and a page more) and
    // centres it; a track that is not displayed changes nothing.
    void scrollToTrack(const QString& trackId);
    // Counts the library again for the strips (a new mount table); changes of the list adjust
    // the counts by themselves.
    void refreshStrips();
    // Takes drops over the whole of `area` (an ancestor, such as the tab), with the highlight
    // over all of it, in place of over the pane alone.
    void setDropArea(QWidget* area);

    // --- for tests and pictures ---
    ui::InfoStrip* newFilesStrip() const { return m_newFiles; }
    ui::InfoStrip* missingFilesStrip() const { return m_missingFiles; }
    ui::InfoStrip* permissionStrip() const { return m_permission; }
    const std::vector<ui::InfoStrip*>& driveStrips() const { return m_driveStrips; }
    QWidget* pagingBar() const { return m_pagingBar; }
    QStringList pagingButtonTitles() const;
    QString countText() const;
    QWidget* countLine() const { return m_countLine; }
    bool isShowingNoMatches() const;
    QWidget* noMatches() const { return m_noMatches; }
    bool isShowingEmptyScope() const;
    QString noMatchDetail() const;
    bool isDropHighlighted() const;
    QWidget* dropHighlight() const { return m_dropHighlight; }
    // Paths a drop carrying `urls` hands on: local files only, in order.
    static QStringList localPaths(const QList<QUrl>& urls);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followPrompts();
    void followDisplayed();
    void rebuildPaging();
    void setDropHighlight(bool shown);
    void takeDrag(QDragMoveEvent* event);
    void takeDrop(QDropEvent* event);
    // A drag of the app's own rows, or one that started inside the drop area.
    bool isOwnRowDrag(const QDropEvent& event) const;
    // The drive strips' buttons, keyed by drive, for the focus to find its way back.
    QList<ui::RowEntry> driveStripEntries() const;
    void queueStripsRefresh();
    // Counts the strips again now; in a library of kLargeLibraryTracks or more, once
    // kStripsCountGapMs have passed since the last count.
    void refreshStripsSoon();
    static constexpr qint64 kStripsCountGapMs = 250;
    static constexpr int kLargeLibraryTracks = 10'000;
    // Whether a track counts in the drive or permission strips.
    static bool countsInStrips(const storage::Track& track);
    // What the strips read of a counted track: which strip it counts in, and its path (its
    // drive, and the path the permission strip offers).
    struct StripKey {
        bool unreachable = false;
        bool denied = false;
        QString filePath;
        friend bool operator==(const StripKey&, const StripKey&) = default;
    };
    static StripKey stripKeyOf(const storage::Track& track);
    // What the strips count of a list: the tracks (with what they read of each), the denied
    // ones, and the unreachable ones of each drive, worked out with `mounts` (no drives without
    // a mount table).
    struct StripCounts {
        QHash<QString, StripKey> tracks;
        int denied = 0;
        std::optional<MountTable> mounts;
        VolumeTallies volumes;
    };
    static StripCounts countStrips(const std::vector<storage::Track>& tracks,
                                   const std::optional<MountTable>& mounts,
                                   const QString& userName);
    // Adjusts the counts for one track that changed: `now` is the track as it is, none when it
    // left the list.
    void followStripTrack(const QString& id, const storage::Track* now);
    void tallyStripKey(const StripKey& key, int delta);
    // The path of the first denied track in the list, which the permission strip offers.
    QString firstDeniedPath() const;
    std::optional<MountTable> currentMounts() const;
    void showStrips();
    // Takes the strips' share of the whole new list being announced; false when it has none
    // or the mount table changed since it was made.
    bool adoptPreparedStrips();
    void followBody();

    const TrackList& m_library;
    LibraryTableModel& m_model;
    import::ImportSessionStore* m_session;
    Actions m_actions;
    bool m_hasActiveFilters = false;
    std::optional<QString> m_statusOverride;
    std::optional<QString> m_volumeFilter;
    const QString m_userName = watch::VolumePath::currentUserName();

    ui::InfoStrip* m_newFiles = nullptr;
    ui::InfoStrip* m_missingFiles = nullptr;
    ui::InfoStrip* m_permission = nullptr;
    QVBoxLayout* m_driveColumn = nullptr;
    std::vector<ui::InfoStrip*> m_driveStrips;
    std::vector<watch::UnreachableGroup> m_driveGroups;
    std::optional<QString> m_stripsVolumeFilter;  // the narrowing the strips were built for
    std::vector<PagingButton> m_pagingButtons;    // those the paging bar shows
    QWidget* m_pagingBar = nullptr;
    QHBoxLayout* m_pagingRow = nullptr;
    QStackedWidget* m_body = nullptr;
    LibraryTrackTable* m_table = nullptr;
    QWidget* m_noMatches = nullptr;
    QLabel* m_noMatchDetail = nullptr;
    ui::EmptyStateView* m_emptyScope = nullptr;
    std::optional<QString> m_emptyScopeMessage;
    QWidget* m_countLine = nullptr;
    QWidget* m_dropHighlight = nullptr;
    QWidget* m_dropArea = nullptr;  // this pane, or the ancestor given by setDropArea()
    QWidget* m_firstRun = nullptr;
    QWidget* m_tablePage = nullptr;
    QWidget* m_libraryGroup = nullptr;  // permission and drive strips
    bool m_stripsRefreshQueued = false;
    // What the strips counted, adjusted by every change of the list since; whether only a new
    // count can follow the list (a reload without its counts); whether the counts moved since
    // the strips showed them; the counted ids of the rows being removed.
    StripCounts m_strips;
    bool m_stripsStale = true;
    bool m_stripsChanged = false;
    QStringList m_stripsLeaving;
    int m_stripsPreparer = 0;  // the list's token for the strips' share of a load
    QElapsedTimer m_stripsCounted;  // since the strips last counted
    QTimer m_stripsLater;           // a count put off by refreshStripsSoon()
};

}  // namespace quelto::library
