/*
 * Builds the player bar and joins it to the application in two directions. The bar pulls tracks,
 * peaks, artwork and the play queue through closures handed to its constructor, while signal
 * connections push selection, list, peaks and band changes into it. Those connections name the bar
 * as receiver and end with it; the peaks observer is taken out when the bar is destroyed. The
 * closures refer to the context's services, which must outlive the bar.
 */
#include "app/views/player_bar_factory.h"

#include <QDir>

#include "analysis/waveform_peaks_cache.h"
#include "app/app_context.h"
#include "app/app_notifications.h"
#include "app/library_play_queue.h"
#include "app/library_shell_models.h"
#include "app/main_window_state.h"
#include "library/library_view_model.h"
#include "library/track_list.h"
#include "platform/preferences.h"
#include "playback/playback_service.h"
#include "playback/views/player_bar.h"
#include "settings/keys.h"
#include "storage/artwork_cache.h"

namespace quelto::app {

using namespace Qt::StringLiterals;

QWidget* makePlayerBar(AppContext& context, MainWindowState& state, QWidget* parent)
{
    library::LibraryViewModel* model = context.library().library();
    NotificationBus& bus = context.bus();
    analysis::WaveformPeaksCache& peaks = context.peaksCache();

    playback::PlayerBar::Links links;
    // The record is returned as a copy, so the bar holds no pointer into the list, whose rows can
    // change. A missing model and an unknown id both give nullopt.
    links.findTrack = [model](const QString& id) -> std::optional<storage::Track> {
        const storage::Track* track = model ? model->tracks().find(id) : nullptr;
        return track ? std::optional<storage::Track>(*track) : std::nullopt;
    };
    links.loadPeaks = [&peaks](const QString& id) { return peaks.loadAsync(id); };
    links.peaksVersion = [&peaks](const QString& id) { return peaks.generation(id); };
    links.artworkFile = [model](const QString& artworkPath) {
        const QString folder = model ? model->libraryFolder() : QString();
        // The empty folder is caught first because a QDir made from an empty string means the
        // current directory, which would turn the artwork path into one relative to it.
        return folder.isEmpty() ? QString() : QDir(folder).filePath(artworkPath);
    };
    links.rowVersion = [model](const QString& id) -> quint64 {
        return model ? model->tracks().rowVersion(id) : 0;
    };
    library::ArtworkCache& thumbnails = context.artworkCache();
    links.artworkVersion = [&thumbnails](const QString& id) { return thumbnails.generation(id); };
    links.showTrack = [&bus](const QString& id) {
        bus.post(note::kSelectTrackInLibrary, {{u"trackID"_s, id}});
    };
    // The queue is made before the bar because its link has to be in place when the links are
    // moved into the constructor. It gets its parent afterwards, so it is deleted with the bar.
    LibraryPlayQueue* queue = nullptr;
    if (model) {
        queue = new LibraryPlayQueue(model->tracks());
        links.libraryQueue = [queue] { return queue->snapshot(); };
    }

    auto* bar = new playback::PlayerBar(context.playback(), std::move(links), parent);
    if (queue) {
        queue->setParent(bar);
    }

    // The selected track, and its record whenever the library list changes.
    const auto followSelection = [bar, &state] {
        bar->setSelectedTrackId(state.selectedLibraryTrack());
    };
    QObject::connect(&state, &MainWindowState::selectionsChanged, bar, followSelection);
    // The signal reports later changes only, so the selection of this moment is set by hand.
    followSelection();
    if (model) {
        const library::TrackList& tracks = model->tracks();
        const auto refresh = [bar, followSelection] {
            followSelection();
            bar->refreshTrack();
        };
        QObject::connect(&tracks, &QAbstractItemModel::modelReset, bar, refresh);
        QObject::connect(&tracks, &QAbstractItemModel::rowsInserted, bar, refresh);
        QObject::connect(&tracks, &QAbstractItemModel::rowsRemoved, bar, refresh);
        QObject::connect(&tracks, &QAbstractItemModel::dataChanged, bar, refresh);
    }

    // A re-analysis or a relink drops the track's peaks in the cache: the scrubber of the
    // shown track takes the new ones, whatever the list announced.
    const int observer = peaks.addRemovalObserver(bar, [bar](const QString& trackId) {
        // An empty id counts as every track, so the shown one refreshes whatever it is.
        if (trackId.isEmpty() || trackId == bar->displayTrackId()) {
            bar->refreshTrack();
        }
    });
    QObject::connect(bar, &QObject::destroyed, [&peaks, observer] {
        peaks.removeRemovalObserver(observer);
    });

    // New band ranges relabel the band toggles at once: the pane's notification, and any
    // other write of the stored ranges.
    bus.observe(note::kPlaybackBandsChanged, bar, [bar](const UserInfo&) { bar->reloadBands(); });
    QObject::connect(&context.preferences(), &Preferences::changed, bar, [bar](const QString& key) {
        // The signal carries the key that was written, so writes of other settings cause no
        // reload.
        if (key == settings::kPlaybackSoloBands) {
            bar->reloadBands();
        }
    });
    return bar;
}

}  // namespace quelto::app
