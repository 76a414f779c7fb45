#pragma once

#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <QWidget>

class QStackedWidget;
#include <functional>
#include <memory>
#include <optional>

#include "app/views/onboarding_page.h"
#include "library/library_filter_state.h"
#include "library/row_actions.h"
#include "platform/mount_table.h"

class QMenu;

namespace quelto {
class MountWatcher;
class Preferences;
}  // namespace quelto

namespace quelto::analysis {
class WaveformPeaksCache;
}

namespace quelto::import {
class ImportSessionStore;
}

namespace quelto::labels {
class LabelsViewModel;
class SpectrumCache;
}

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::ui {
class EmptyStateView;
class InfoStrip;
}  // namespace quelto::ui

namespace quelto::labels {
class LabelsViewModel;
}

namespace quelto::library {
class ArtworkCache;
class LabelRankingPrefetch;
class ArtworkLoader;
class BatchEditSheet;
class LibraryBrowserEngine;
class LibraryDialogs;
class LibraryHeader;
class LibraryTableModel;
class LibraryTablePane;
class LibraryViewModel;
class TrackList;
}  // namespace quelto::library

namespace quelto::app {

class LibraryInspectorSlot;
class MainWindowState;
class NotificationBus;
class ShellModels;

// The Library tab: the browser engine's filtered and sorted tracks in the track table, its
// strips, paging bar and count line, and the first-run page while the library is empty and
// imports can be made. The stored filters come back when the tab is made (a hidden tab page
// gets no show event to do it later).
class LibraryTab : public QWidget {
    Q_OBJECT
public:
    struct Links {
        library::LibraryViewModel* library = nullptr;  // none: the lists below
        // Without a library model: the live and deleted tracks (none: empty lists).
        const library::TrackList* tracks = nullptr;
        const library::TrackList* trashedTracks = nullptr;
        MainWindowState* state = nullptr;              // the selection's owner; may be null
        NotificationBus* bus = nullptr;                // requests from elsewhere; may be null
        std::shared_ptr<storage::DatabasePool> pool;   // bookmark reads of drags
        analysis::WaveformPeaksCache* peaks = nullptr;
        // The app's row thumbnails, which the library model clears when a track's artwork
        // changes; none: the tab keeps its own.
        library::ArtworkCache* artworkCache = nullptr;
        std::function<MountTable()> mounts;
        const MountWatcher* mountWatcher = nullptr;  // the drive filter's mount table
        // The unreachable-track notice of a dragged track whose file is gone (no alert).
        std::function<void(const QString& trackId, const QString& title)> postUnreachable;
        std::function<void(const QString& path)> revealFile;
        // The track inspector beside the table (needs `library` and `state`; takes `labels`
        // below for its suggestions and matches).
        labels::SpectrumCache* spectrumCache = nullptr;    // label profiles of the matches
        // How a typed store link becomes an address (none: links cannot be opened yet).
        std::function<std::optional<QUrl>(const std::optional<QString>& link)> normalizeLink;
        std::function<void(const QUrl& url)> openLink;
        // The CSV export of these track ids (none: every live track) under a file-name tag,
        // opened on `parent`. None: the Export button stays disabled.
        std::function<void(const std::optional<QStringList>& ids, const QString& fileTag,
                           QWidget* parent)>
            exportTracks;

        // --- the row menu, double click and Space (library_tab_row_actions.cpp) ---
        // The player: starts `track` with `queue` (the table's rows) as its queue; pauses or
        // resumes the current track. Empty: Play, double click and Space do nothing.
        library::PlayWithQueue play;
        std::function<void()> togglePlayPause;
        // The live labels for the submission submenu and its ranking; may be null.
        labels::LabelsViewModel* labels = nullptr;
        // The submission store: the live (track id, label id) pairs for the checkmarks; drafts
        // of many tracks to one label in one batch; one track's draft shown in the tracker.
        // Without createSubmissions the submission submenu is hidden.
        std::function<library::SubmissionPairs()> liveSubmissions;
        std::function<void(const QStringList& trackIds, const QString& labelId)> createSubmissions;
        std::function<void(const QString& trackId, const QString& labelId)> createAndOpenSubmission;
        // The sheets of other views, given the ids; empty hides their items.
        std::function<void(const QStringList& trackIds)> compareProfiles;
        std::function<void(const QStringList& trackIds)> createCustomCurve;
    };

    // `actions.importFolder` is ignored: the tab asks for the folder itself.
    LibraryTab(ShellModels& models, Preferences& preferences, OnboardingPage::Actions actions,
               import::ImportSessionStore* importSession, Links links, QWidget* parent = nullptr);
    ~LibraryTab() override;

    library::LibraryTablePane* pane() const { return m_pane; }
    library::LibraryTableModel& tableModel() const { return *m_model; }
    library::LibraryBrowserEngine& engine() const { return *m_engine; }
    // The first-run page, made when first needed (a library with tracks never shows it).
    OnboardingPage* onboarding();
    bool isShowingOnboarding() const;
    // The empty library's note while an analysis runs.
    bool isShowingAnalysingNote() const;
    ui::InfoStrip* newFilesStrip() const;
    ui::InfoStrip* missingFilesStrip() const;

    // The player's current track and whether it plays.
    void setCurrentTrack(const std::optional<QString>& trackId, bool playing);
    // The strips' narrowing.
    std::optional<QSet<QString>> missingScanIds() const;
    std::optional<QString> volumeFilter() const;
    void clearAllFilters();

    library::LibraryHeader* header() const { return m_header; }
    // The inspector beside the table; null without a library model or window state.
    LibraryInspectorSlot* inspectorSlot() const { return m_inspector; }
    library::LibraryDialogs& dialogs() const { return *m_dialogs; }

    // How the folder, and the files and folders of Import, are asked for; a test replaces
    // the dialogs.
    void setFolderChooser(std::function<QString()> chooser) { m_chooseFolder = std::move(chooser); }
    void setFilesChooser(std::function<QStringList()> chooser) { m_chooseFiles = std::move(chooser); }
    // Re-reads the mount table for the drive strips and the drive narrowing.
    void followMounts();

    // The row menu for these ids (display order), as a right click makes it (tests, pictures).
    QMenu* makeRowMenu(const QStringList& ids);
    library::LabelRankingPrefetch* rankingPrefetch() const { return m_ranking; }
    // Opens the batch metadata edit sheet for the ids; the open one, if any.
    library::BatchEditSheet* openBatchEdit(const QStringList& ids);
    library::BatchEditSheet* batchEditSheet() const;

private:
    void followEngine();
    void followMainArea();
    void observeRequests(NotificationBus& bus);
    void followSharedFilters();
    void pruneSelection(library::TrackListKind list);
    const library::TrackList* trashList() const;
    void followSort();
    void editState(const std::function<void(library::LibraryFilterState&)>& edit);
    void dropPaths(const QStringList& paths);
    QStringList dragFiles(const QStringList& trackIds);
    // The row menu, double click, Space and the ranking prefetch.
    void setUpRowActions();
    std::vector<const storage::Track*> shownRows() const;
    void playRow(const QString& trackId);
    bool handleSpace();
    std::optional<QString> resolveTrackFile(const storage::Track& track);

    ShellModels& m_models;
    Preferences& m_preferences;
    import::ImportSessionStore* m_importSession;
    Links m_links;
    std::unique_ptr<library::TrackList> m_emptyList;  // when no library model is linked
    std::unique_ptr<library::TrackList> m_emptyTrash;
    library::LibraryBrowserEngine* m_engine = nullptr;
    const library::TrackList* m_tracks = nullptr;
    std::unique_ptr<library::ArtworkCache> m_artworkCache;
    library::ArtworkLoader* m_artwork = nullptr;
    library::LibraryTableModel* m_model = nullptr;
    library::LibraryTablePane* m_pane = nullptr;
    OnboardingPage* m_onboarding = nullptr;
    OnboardingPage::Actions m_onboardingActions;
    QStackedWidget* m_emptyLibrary = nullptr;  // blank, analysing note, first-run page
    ui::EmptyStateView* m_analysing = nullptr;
    std::function<QString()> m_chooseFolder;
    std::function<QStringList()> m_chooseFiles;
    library::LibraryHeader* m_header = nullptr;
    std::unique_ptr<library::LibraryDialogs> m_dialogs;
    LibraryInspectorSlot* m_inspector = nullptr;
    bool m_writingSharedFilters = false;
    library::LabelRankingPrefetch* m_ranking = nullptr;
    QSet<QString> m_rankedSelection;
    QPointer<library::BatchEditSheet> m_batchSheet;
};

}  // namespace quelto::app
