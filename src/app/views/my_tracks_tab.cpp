/*
 * Builds the My Tracks view out of the window's shared models and ties the two together. One
 * function fills a set of links, many of them closures that the view calls for data or an action,
 * moves them into the new view and then connects the signals for submissions, labels, selection,
 * reveals and the player. The closures hold pointers and references to objects of the context, so
 * the context must outlive the view. The two drag closures also share one prefetch object, filled
 * as the selection changes and read when files are dragged.
 */
#include "app/views/my_tracks_tab.h"

#include <QPointer>

#include "app/app_context.h"
#include "app/app_links.h"
#include "app/app_notifications.h"
#include "app/library_shell_models.h"
#include "app/main_window_state.h"
#include "app/views/inspector_settings.h"
#include "app/views/row_menu_links.h"
#include "app/views/track_reveal.h"
#include "app/views/track_drag_files.h"
#include "analysis/waveform_peaks_cache.h"
#include "labels/labels_view_model.h"
#include "library/library_view_model.h"
#include "library/track_drag_prefetch.h"
#include "mytracks/views/my_tracks_view.h"
#include "platform/preferences.h"
#include "playback/playback_service.h"
#include "stats/views/csv_export.h"
#include "storage/database_manager.h"
#include "submissions/submission_summaries.h"
#include "submissions/submissions_view_model.h"
#include "values/link_address.h"

namespace quelto::app {

namespace {

// The row menu's links: the window's player, submission store and sheets, the live labels, and
// "Show in File Manager".
mytracks::MyTracksRowMenu::Links myTracksRowMenuLinks(
    AppContext& context, const std::function<void(const QString& path)>& revealFile,
    QWidget* parent)
{
    RowMenuLinks shared = rowMenuLinks(context, parent);
    mytracks::MyTracksRowMenu::Links links;
    links.play = std::move(shared.play);
    links.togglePlayPause = std::move(shared.togglePlayPause);
    links.liveSubmissions = std::move(shared.liveSubmissions);
    links.createSubmissions = std::move(shared.createSubmissions);
    links.createAndOpenSubmission = std::move(shared.createAndOpenSubmission);
    links.compareProfiles = std::move(shared.compareProfiles);
    links.createCustomCurve = std::move(shared.createCustomCurve);
    // The labels are read at each call, so a menu built later shows the current ones.
    links.labels = [labels = &context.labels()] { return labels->labels(); };
    // "Show in File Manager" is offered only for a file found while the menu is built; one
    // that is not found is left out without a word.
    links.resolveFile = [pool = context.database().pool()](const storage::Track& track) {
        return revealableTrackFile(track, pool);
    };
    links.reveal = revealFile;
    return links;
}

}  // namespace

// Returns null when the context has no library, so a caller has to check before using the tab.
// Otherwise the view belongs to `parent`.
QWidget* makeMyTracksTab(AppContext& context, MainWindowState& state,
                         std::function<void(const QString& path)> revealFile, QWidget* parent)
{
    library::LibraryViewModel* library = context.library().library();
    if (!library) {
        return nullptr;
    }
    Preferences* settings = &context.preferences();
    mytracks::MyTracksView::Links links;
    links.tracks = &library->tracks();
    links.library = library;
    links.preferences = settings;
    // The pool is asked for at each export, while the drag link keeps the one it got when the tab
    // was built.
    links.exportTracks = [&context](const QStringList& ids, const QString& fileTag,
                                    QWidget* window) {
        stats::csvExportTracks(context.database().pool(), ids, fileTag, window);
    };
    // Rows drag out as their files; an unreachable one posts the notice without an alert.
    // The files of the selected rows are looked up as the selection changes, so that a drag
    // finds them ready.
    NotificationBus& bus = context.bus();
    // Held by both closures below: the first fills it, the second reads it, and it lives until the
    // last holder is gone.
    std::shared_ptr<library::DragPrefetch> prefetch = makeDragPrefetch(context.database().pool());
    // A selection of exactly kMaxPrefetched rows is still gathered; with one row more the call is
    // made with an empty list.
    links.prefetchDrag = [tracks = links.tracks, prefetch](const QStringList& ids) {
        // A selection too large to look up ahead is not even gathered.
        prefetch->prefetch(static_cast<size_t>(ids.size()) > library::DragPrefetch::kMaxPrefetched
                               ? std::vector<library::DragSource>{}
                               : trackDragSources(*tracks, ids));
    };
    // Capturing `bus` by reference refers to the bus itself, not to the local name, so the closure
    // stays valid after this function returns. The same holds for `sent` and `labelList` below.
    links.dragFiles = [tracks = links.tracks, pool = context.database().pool(), &bus,
                       prefetch](const QStringList& ids) {
        return trackDragFiles(*tracks, pool,
                              [&bus](const QString& trackId, const QString& title) {
                                  bus.post(note::kTrackUnreachable,
                                           {{QStringLiteral("trackID"), trackId},
                                            {QStringLiteral("title"), title},
                                            {QStringLiteral("alert"), false}});
                              },
                              ids, prefetch.get());
    };
    links.peaks = &context.peaksCache();
    links.artworkCache = &context.artworkCache();
    // Sent: each track's live submissions, from the index the store rebuilds per change.
    submissions::SubmissionsViewModel& sent = context.submissions();
    labels::LabelsViewModel& labelList = context.labels();
    links.sent.count = [&sent](const QString& trackId) {
        return static_cast<int>(sent.rowsOfTrack(trackId).size());
    };
    // The text is built from submissions and labels at each call, which is why changes of either
    // are connected to the view's submissionsChanged below.
    links.sent.summary = [&sent, &labelList](const QString& trackId) {
        return submissions::submissionSummaryText(sent.submissionsOfTrack(trackId),
                                                  labelList.labels());
    };
    // `revealFile` is copied here and moved into the inspector's links further down; in the
    // reverse order the row menu would get a moved-from function.
    links.rowMenu = myTracksRowMenuLinks(context, revealFile, parent);
    inspector::TrackInspectorView::Links inspectorLinks;
    inspectorLinks.model.library = library;
    inspectorLinks.model.pool = context.database().pool();
    inspectorLinks.model.labels = &context.labels();
    inspectorLinks.links.normalize = [](const std::optional<QString>& link) {
        return normalizedLinkURL(link);
    };
    inspectorLinks.links.open = [](const QUrl& url) { openLink(url); };
    inspectorLinks.model.revealFile = std::move(revealFile);
    inspectorLinks.model.spectrumCache = &context.spectrumCache();
    // Has to run before the inspector's links are moved into `links`, after which this object no
    // longer holds them.
    readInspectorSettings(inspectorLinks, *settings);
    links.inspector = std::move(inspectorLinks);
    links.inspectorMade = [settings, &bus](inspector::TrackInspectorView& panel) {
        followInspectorSettings(panel.model(), *settings, &bus);
    };

    // `links` is spent after this line; later wiring goes through the view.
    auto* view = new mytracks::MyTracksView(std::move(links), parent);
    QObject::connect(&sent, &submissions::SubmissionsViewModel::submissionsChanged, view,
                     &mytracks::MyTracksView::submissionsChanged);
    QObject::connect(&sent, &submissions::SubmissionsViewModel::submissionReplaced, view,
                     [view] { view->submissionsChanged(); });
    QObject::connect(&labelList, &labels::LabelsViewModel::labelsChanged, view,
                     &mytracks::MyTracksView::submissionsChanged);

    // The window owns the selection; the tab edits it and follows it.
    view->setSelection(state.myTracksSelection());
    // The stored selection was set before this connection, so that first fill is not written back
    // to the window.
    QObject::connect(view, &mytracks::MyTracksView::selectionEdited, &state,
                     &MainWindowState::setMyTracksSelection);
    QObject::connect(&state, &MainWindowState::selectionsChanged, view,
                     [view, &state] { view->setSelection(state.myTracksSelection()); });
    // Reveal requests for other tabs come by here too and are passed over.
    QObject::connect(&state, &MainWindowState::playingRevealChanged, view,
                     [view](const PlayingReveal& reveal) {
                         if (reveal.tab == AppTab::MyTracks) {
                             view->revealTrack(reveal.trackId);
                         }
                     });
    context.bus().observe(note::kClearOnscreenFilters, view,
                          [view](const UserInfo&) { view->clearAllFilters(); });


    // The table marks the player's track and shows whether it plays.
    playback::PlaybackControls& playback = context.playback();
    // Both values are read afresh whichever signal fires, so the order of the two signals does not
    // matter. Without a track the view gets nullopt in place of an id.
    const auto followPlayer = [view, &playback] {
        view->setCurrentTrack(playback.hasCurrentTrack()
                                  ? std::optional<QString>(playback.currentTrackId())
                                  : std::nullopt,
                              playback.isPlaying());
    };
    QObject::connect(&playback, &playback::PlaybackControls::currentTrackIdChanged, view,
                     followPlayer);
    QObject::connect(&playback, &playback::PlaybackControls::playingChanged, view, followPlayer);
    // The signals report changes only; this call marks a track that was already loaded when the
    // tab was made.
    followPlayer();
    return view;
}

}  // namespace quelto::app
