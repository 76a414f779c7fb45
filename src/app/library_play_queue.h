#pragma once

#include <QObject>

#include "playback/playback_service.h"

namespace quelto::library {
class TrackList;
}

namespace quelto::app {

// The library list as a play queue: one shared, immutable snapshot that every play started from
// the list receives, built on first use after the list last changed. Pressing play hands over a
// pointer, not a copy of a list of 50,000 tracks. GUI thread only; lives no longer than the list.
class LibraryPlayQueue final : public QObject {
    Q_OBJECT
public:
    explicit LibraryPlayQueue(const library::TrackList& tracks, QObject* parent = nullptr);

    // The list as it is now; the same pointer until the list changes.
    playback::PlaybackQueue snapshot();

private:
    const library::TrackList& m_tracks;
    playback::PlaybackQueue m_snapshot;
};

}  // namespace quelto::app
