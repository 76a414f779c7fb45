#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;

namespace quelto::storage {
class DatabasePool;
struct Track;
}  // namespace quelto::storage

namespace quelto::app {

// Shows a track's file in the file manager once it is found. The stored bookmark is read and
// followed off the GUI thread, so the caller (a menu) never waits on the database or a dead
// mount; `reveal` then gets the file on the GUI thread. A track whose file cannot be reached is
// logged and reported through `postUnreachable` (id, title); a bookmark repaired on the way is
// stored without waiting. Nothing happens when `context` is gone by then.
void revealTrackFile(const storage::Track& track, std::shared_ptr<storage::DatabasePool> pool,
                     std::function<void(const QString& trackId, const QString& title)> postUnreachable,
                     std::function<void(const QString& path)> reveal, QObject* context);

}  // namespace quelto::app
