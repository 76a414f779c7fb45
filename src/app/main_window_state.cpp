/*
 * Turns app-wide notifications and changes of the watched-folder prompts into tab switches,
 * selections and work for the models. The constructor registers the handlers, which mostly end in
 * setSelectedTab() or a call on ShellModels. Setters store first and signal only on a real change,
 * so views can write back the same value without causing a loop. Reveal and prompt requests
 * differ: they signal each time, even when repeated.
 */
#include "app/main_window_state.h"

#include <vector>

#include "app/shell_models.h"
#include "app/step_chain.h"

namespace quelto::app {

namespace {

// The raw value of the failed-analysis action filter.
constexpr QStringView kAnalysisFailedFilter = u"analysisFailed";

}  // namespace

// The prompt texts present at construction are taken as already seen, so they do not count as new
// in onWatchPromptsChanged().
MainWindowState::MainWindowState(NotificationBus& bus, ShellModels& models, QObject* parent)
    : QObject(parent),
      m_bus(bus),
      m_models(models),
      m_watchImportDetail(models.watchImportPromptDetail()),
      m_watchMissingMessage(models.watchMissingPromptMessage())
{
    // Builds a handler that ignores the user info and selects one fixed tab. The tab is captured
    // by value because the handler outlives this constructor.
    const auto toTab = [this](AppTab tab) {
        return [this, tab](const UserInfo&) { setSelectedTab(tab); };
    };
    observe(note::kOpenStatistics, [this](const UserInfo&) { Q_EMIT openStatisticsRequested(); });
    observe(note::kImportFinished,
            [this](const UserInfo&) { (void)m_models.backfillLabelsFromTracks(); });
    observe(note::kViewTracksForLabel, toTab(AppTab::Library));
    observe(note::kViewArtistInLibrary, toTab(AppTab::Library));
    observe(note::kApplyActionFilter, toTab(AppTab::Library));
    observe(note::kOpenSubmissionInTracker, toTab(AppTab::Submissions));
    observe(note::kSelectTrackInLibrary,
            [this](const UserInfo& info) { revealPlayingTrack(info); });
    observe(note::kAnalyseAllUnanalysed, [this](const UserInfo&) { promptEnqueueAll(); });
    observe(note::kComputeWaveforms,
            [this](const UserInfo&) { (void)m_models.computeMissingWaveforms(); });
    observe(note::kResetLibrary, [this](const UserInfo&) { reloadAll(); });

    connect(&m_models, &ShellModels::watchPromptsChanged, this,
            &MainWindowState::onWatchPromptsChanged);
}

void MainWindowState::observe(QStringView name, NotificationBus::Handler handler)
{
    m_bus.observe(name, this, std::move(handler));
}

void MainWindowState::setSelectedTab(AppTab tab)
{
    if (m_selectedTab == tab) {
        return;
    }
    m_selectedTab = tab;
    Q_EMIT selectedTabChanged(tab);
}

// The selections and filter sets share one signal that does not say which set changed, so
// listeners have to read back those they use. Sets compare without regard to order.
void MainWindowState::assignSelection(QSet<QString>& member, const QSet<QString>& ids)
{
    if (member != ids) {
        member = ids;
        Q_EMIT selectionsChanged();
    }
}

void MainWindowState::setLibrarySelection(const QSet<QString>& ids)
{
    assignSelection(m_librarySelection, ids);
}

void MainWindowState::setMyTracksSelection(const QSet<QString>& ids)
{
    assignSelection(m_myTracksSelection, ids);
}

void MainWindowState::setLabelsSelection(const QSet<QString>& ids)
{
    assignSelection(m_labelsSelection, ids);
}

void MainWindowState::setLibraryLabelFilters(const QSet<QString>& names)
{
    assignSelection(m_libraryLabelFilters, names);
}

void MainWindowState::setLibraryArtistFilters(const QSet<QString>& names)
{
    assignSelection(m_libraryArtistFilters, names);
}

std::optional<QString> MainWindowState::selectedLibraryTrack() const
{
    // This test must come first: cbegin() of an empty set must not be dereferenced, and with
    // several tracks there is no single one to offer.
    if (m_librarySelection.size() != 1) {
        return std::nullopt;
    }
    const QString id = *m_librarySelection.cbegin();
    // The selection may still hold the id of a track that has since gone, so the models are asked
    // each time.
    if (!m_models.hasLiveTrack(id)) {
        return std::nullopt;
    }
    return id;
}

void MainWindowState::revealPlayingTrack(const UserInfo& info)
{
    const std::optional<QString> trackId = textEntry(info, info::kTrackId);
    if (!trackId) {
        return;
    }
    AppTab revealTab = AppTab::Library;
    if (m_selectedTab == AppTab::MyTracks && m_models.isOwnWorkTrack(*trackId)) {
        revealTab = AppTab::MyTracks;
        setMyTracksSelection({*trackId});
    } else {
        // The selection is set before the tab, so a listener to selectedTabChanged already finds
        // the track selected.
        setLibrarySelection({*trackId});
        setSelectedTab(AppTab::Library);
    }
    // A fresh UUID makes each request distinct, so revealing the same track twice in a row still
    // reads as two requests.
    m_playingReveal = PlayingReveal{*trackId, revealTab, QUuid::createUuid()};
    Q_EMIT playingRevealChanged(*m_playingReveal);
}

void MainWindowState::promptEnqueueAll()
{
    // The count and the flag are stored before the signal, so a slot may read them or dismiss the
    // prompt at once. Calling this again recounts and asks again.
    m_pendingEnqueueCount = m_models.notCompletedTrackCount();
    m_enqueueAllPromptShown = true;
    Q_EMIT enqueueAllPromptRequested(m_pendingEnqueueCount);
}

// The count shown in the prompt is not passed on; the models choose the tracks at this moment, so
// the number queued can differ from it.
void MainWindowState::confirmEnqueueAll()
{
    m_enqueueAllPromptShown = false;
    (void)m_models.enqueueUnanalysedTracks();
}

void MainWindowState::dismissEnqueueAll() { m_enqueueAllPromptShown = false; }

void MainWindowState::showAnalysisFailures()
{
    m_bus.post(note::kApplyActionFilter,
               {{info::kFilter.toString(), kAnalysisFailedFilter.toString()}});
    // This class also answers the notification above by selecting Library. If that has happened
    // already, this call changes nothing and sends no second signal.
    setSelectedTab(AppTab::Library);
}

void MainWindowState::reloadAll()
{
    // The model calls are wrapped in lambdas so that the chain, not this function, decides when
    // each one starts.
    std::vector<ChainStep> steps{
        awaitStep(this, [this] { return m_models.reloadTracks(); }),
        awaitStep(this, [this] { return m_models.reloadTags(); }),
        awaitStep(this, [this] { return m_models.reloadPlaylists(); }),
        awaitStep(this, [this] { return m_models.loadWatchedFolders(); }),
        awaitStep(this, [this] { return m_models.loadLabels(); }),
        awaitStep(this, [this] { return m_models.loadSubmissions(); }),
    };
    runInOrder(std::move(steps), [this] { Q_EMIT reloadAllFinished(); });
}

void MainWindowState::onWatchPromptsChanged()
{
    // Only a new, present text brings the Library tab (with its scan-result banner) forward.
    const std::optional<QString> detail = m_models.watchImportPromptDetail();
    const std::optional<QString> message = m_models.watchMissingPromptMessage();
    // Both comparisons need the old texts, so they come before the assignments below. A missing
    // text is stored as well: if "3 new files" vanishes and later returns, it counts as new and
    // brings the tab forward again.
    const bool newDetail = detail && detail != m_watchImportDetail;
    const bool newMessage = message && message != m_watchMissingMessage;
    m_watchImportDetail = detail;
    m_watchMissingMessage = message;
    if (newDetail || newMessage) {
        setSelectedTab(AppTab::Library);
    }
}

}  // namespace quelto::app
