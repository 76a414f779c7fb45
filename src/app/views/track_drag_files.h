#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "library/track_drag.h"

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::library {
class DragPrefetch;
class TrackList;
}

namespace quelto::app {

// The files a drag of these tracks offers, each found through its stored bookmark within a
// short limit. A track whose file cannot be reached is reported through `postUnreachable`
// (id, title) and left out; a bookmark refreshed on the way is stored without waiting. With a
// prefetch, what it found for the tracks' current versions is taken as found.
QStringList trackDragFiles(const library::TrackList& tracks,
                           const std::shared_ptr<storage::DatabasePool>& pool,
                           const std::function<void(const QString& trackId, const QString& title)>&
                               postUnreachable,
                           const QStringList& trackIds,
                           library::DragPrefetch* prefetch = nullptr);

// The drag sources of those ids the list holds, in their order.
std::vector<library::DragSource> trackDragSources(const library::TrackList& tracks,
                                                  const QStringList& trackIds);

// A prefetch that resolves through the pool (null: no database bookmarks).
std::shared_ptr<library::DragPrefetch> makeDragPrefetch(
    const std::shared_ptr<storage::DatabasePool>& pool);

}  // namespace quelto::app
