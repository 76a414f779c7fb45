#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>

#include "import/bookmark_resolver.h"
#include "platform/result.h"

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::playback {

// The file and database work of the player. Every member blocks and is called off the GUI
// thread, possibly from several threads at once.
class PlaybackLibrary {
public:
    virtual ~PlaybackLibrary() = default;

    // The stored bookmark of a track; nullopt when there is none or the read fails.
    virtual std::optional<QByteArray> loadBookmark(const QString& trackId) = 0;
    virtual Result<import::ResolveResult, import::BookmarkError> resolve(
        const std::optional<QByteArray>& bookmark, const QString& storedPath) = 0;
    // Stores a refreshed bookmark, then puts the track back from unreachable to pending.
    // Failures are logged, not returned.
    virtual void persistRefreshedBookmark(const QString& trackId, const QByteArray& bookmark) = 0;
    // Counts one play of a live track, stamping last_played_at and updated_at with `playedAt`.
    virtual Result<void> writePlayCount(const QString& trackId, const QString& playedAt) = 0;

    static constexpr const char* kPlayCountSql =
        "UPDATE tracks SET play_count = play_count + 1, last_played_at = ?, updated_at = ? "
        "WHERE id = ? AND deleted_at IS NULL";
};

// The library database and the real file system. `pool` gives the open library's pool, or
// null while none is open (reads then find nothing and writes fail).
std::shared_ptr<PlaybackLibrary> makeDatabasePlaybackLibrary(
    std::function<std::shared_ptr<storage::DatabasePool>()> pool);

}  // namespace quelto::playback
