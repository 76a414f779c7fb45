#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::library {
class TrackList;
}

namespace quelto::app {

// The files a drag of these tracks offers, each found through its stored bookmark within a
// short limit. A track whose file cannot be reached is reported through `postUnreachable`
// (id, title) and left out; a bookmark refreshed on the way is stored without waiting.
QStringList trackDragFiles(const library::TrackList& tracks,
                           const std::shared_ptr<storage::DatabasePool>& pool,
                           const std::function<void(const QString& trackId, const QString& title)>&
                               postUnreachable,
                           const QStringList& trackIds);

}  // namespace quelto::app
