/*
 * Caches the library list as a play queue: a change signalled by the list drops the cached queue,
 * and the next snapshot() builds a new one.
 */
#include "app/library_play_queue.h"

#include "library/track_list.h"

namespace quelto::app {

LibraryPlayQueue::LibraryPlayQueue(const library::TrackList& tracks, QObject* parent)
    : QObject(parent), m_tracks(tracks)
{
    // Releases only this object's hold; a queue already handed out stays with its holder.
    const auto drop = [this] { m_snapshot.reset(); };
    connect(&tracks, &QAbstractItemModel::modelReset, this, drop);
    connect(&tracks, &QAbstractItemModel::rowsInserted, this, drop);
    connect(&tracks, &QAbstractItemModel::rowsRemoved, this, drop);
    connect(&tracks, &QAbstractItemModel::rowsMoved, this, drop);
    connect(&tracks, &QAbstractItemModel::layoutChanged, this, drop);
    connect(&tracks, &QAbstractItemModel::dataChanged, this, drop);
}

playback::PlaybackQueue LibraryPlayQueue::snapshot()
{
    if (!m_snapshot) {
        m_snapshot = playback::makeQueue(m_tracks.tracks());
    }
    return m_snapshot;
}

}  // namespace quelto::app
