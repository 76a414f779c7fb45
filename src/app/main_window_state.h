#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

#include "app/app_notifications.h"
#include "app/app_tab.h"

namespace quelto::app {

class ShellModels;

// The main window's own state and its answers to the app-wide notifications: the selected
// tab, the selections the window lends to its tab views, the last request to reveal a track,
// and the enqueue-all prompt. Lives on the GUI thread as long as the window's content.
//
// Observed notifications and what they do here:
//   openStatistics            -> openStatisticsRequested()
//   importFinished            -> the label backfill from the tracks
//   viewTracksForLabel, viewArtistInLibrary, applyActionFilter -> the Library tab
//   openSubmissionInTracker   -> the A&R Tracker tab
//   selectTrackInLibrary      -> revealPlayingTrack()
//   analyseAllUnanalysed      -> promptEnqueueAll()
//   computeWaveforms          -> the waveform computation
//   resetLibrary              -> reloadAll()
// The tab views apply the user info of these notifications themselves.
class MainWindowState : public QObject {
    Q_OBJECT
public:
    MainWindowState(NotificationBus& bus, ShellModels& models, QObject* parent = nullptr);

    AppTab selectedTab() const { return m_selectedTab; }
    void setSelectedTab(AppTab tab);

    // Selections and filter sets lent to the tab views (track ids, label ids, names).
    const QSet<QString>& librarySelection() const { return m_librarySelection; }
    void setLibrarySelection(const QSet<QString>& ids);
    const QSet<QString>& myTracksSelection() const { return m_myTracksSelection; }
    void setMyTracksSelection(const QSet<QString>& ids);
    const QSet<QString>& labelsSelection() const { return m_labelsSelection; }
    void setLabelsSelection(const QSet<QString>& ids);
    const QSet<QString>& libraryLabelFilters() const { return m_libraryLabelFilters; }
    void setLibraryLabelFilters(const QSet<QString>& names);
    const QSet<QString>& libraryArtistFilters() const { return m_libraryArtistFilters; }
    void setLibraryArtistFilters(const QSet<QString>& names);

    const std::optional<PlayingReveal>& playingReveal() const { return m_playingReveal; }
    // The track the player bar offers: the one live track selected in the Library tab.
    std::optional<QString> selectedLibraryTrack() const;

    // Reads "trackID"; selects it in My Tracks when that tab shows and the track is own work,
    // else in the Library tab, which comes to the front; then issues a new reveal request.
    void revealPlayingTrack(const UserInfo& info);
    // Counts the tracks without a completed analysis and raises the enqueue-all prompt.
    void promptEnqueueAll();
    bool isEnqueueAllPromptShown() const { return m_enqueueAllPromptShown; }
    int pendingEnqueueCount() const { return m_pendingEnqueueCount; }
    // The prompt's "Analyze" (queues the tracks) and its "Cancel".
    void confirmEnqueueAll();
    void dismissEnqueueAll();
    // The analysis panel's failures action: asks the Library tab for failed analyses.
    void showAnalysisFailures();
    // Reloads tracks, tags, playlists, watched folders, labels and submissions, in that order.
    void reloadAll();

Q_SIGNALS:
    void selectedTabChanged(quelto::app::AppTab tab);
    void selectionsChanged();
    void playingRevealChanged(const quelto::app::PlayingReveal& reveal);
    void enqueueAllPromptRequested(int count);
    void openStatisticsRequested();
    void reloadAllFinished();

private:
    void observe(QStringView name, NotificationBus::Handler handler);
    void onWatchPromptsChanged();
    void assignSelection(QSet<QString>& member, const QSet<QString>& ids);

    NotificationBus& m_bus;
    ShellModels& m_models;
    AppTab m_selectedTab = AppTab::Library;
    QSet<QString> m_librarySelection;
    QSet<QString> m_myTracksSelection;
    QSet<QString> m_labelsSelection;
    QSet<QString> m_libraryLabelFilters;
    QSet<QString> m_libraryArtistFilters;
    std::optional<PlayingReveal> m_playingReveal;
    bool m_enqueueAllPromptShown = false;
    int m_pendingEnqueueCount = 0;
    std::optional<QString> m_watchImportDetail;
    std::optional<QString> m_watchMissingMessage;
};

}  // namespace quelto::app
