#pragma once

#include <QString>
#include <memory>
#include <optional>

namespace quelto::storage {
class DatabasePool;
struct Track;
}  // namespace quelto::storage

namespace quelto::app {

// The file "Show in File Manager" shows for a track, found through its stored bookmark while a
// row menu is built, within a short limit (a stat on a dead mount can hang, and the menu must
// open). None when the file cannot be found in time: the menu then leaves the item out and
// nothing is reported, since the user asked for nothing yet.
std::optional<QString> revealableTrackFile(const storage::Track& track,
                                           const std::shared_ptr<storage::DatabasePool>& pool);

}  // namespace quelto::app
