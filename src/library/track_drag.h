#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "import/bookmark_resolver.h"

namespace quelto::storage {
class DatabasePool;
struct Track;
}  // namespace quelto::storage

namespace quelto::library {

// What a drag of a table row needs of its track.
struct DragSource {
    QString trackId;
    QString filePath;
    QString title;  // the title, or the file path for a track without one
    std::optional<QByteArray> bookmark;  // absent in list loads: read on demand
    QString updatedAt;  // the record's version: a prefetched resolution holds for it alone

    static DragSource of(const storage::Track& track);
};

// How one dragged track's file was found.
struct DragResolution {
    enum class Kind {
        File,          // path is the file to offer
        NoBookmark,    // neither the track nor the database has a bookmark
        Unresolved,    // the bookmark leads nowhere; detail says why
        ReadFailed,    // the database could not be read; detail says why
    };
    Kind kind = Kind::NoBookmark;
    QString trackId;
    QString title;
    QString path;
    std::optional<QByteArray> refreshedBookmark;
    QString detail;
};

// Resolves the files of dragged tracks: the bookmarks the tracks lack are read in one read of
// the pool, then each is followed. Blocks on the database and the file system: run it off the
// GUI thread. `pool` may be null (every missing bookmark is then absent).
std::vector<DragResolution> resolveDragSources(storage::DatabasePool* pool,
                                               const import::BookmarkResolver& resolver,
                                               const std::vector<DragSource>& sources);

// What the GUI thread does with the resolutions.
struct DragHooks {
    // The track's file cannot be reached: the unreachable notice, without an alert.
    std::function<void(const QString& trackId, const QString& title)> postUnreachable;
    // Stores a repaired bookmark; the drag does not wait for it.
    std::function<void(const QString& trackId, const QByteArray& bookmark)> persistRefreshed;
};

// Logs the failures, reports the tracks whose file is gone and hands repaired bookmarks on;
// returns the files to offer, in the order of the tracks. A track whose bookmark could not be
// read because the database failed is logged only: its file may well be there, so it is
// neither reported unreachable nor offered.
QStringList applyDragResolutions(const std::vector<DragResolution>& resolutions,
                                 const DragHooks& hooks);

// resolveDragSources() on a thread of its own, waited for at most `limit` (a dead mount can
// hang a stat). A time-out gives no resolutions and is logged.
std::vector<DragResolution> resolveDragSourcesWithin(std::shared_ptr<storage::DatabasePool> pool,
                                                     import::BookmarkResolver resolver,
                                                     std::vector<DragSource> sources,
                                                     std::chrono::milliseconds limit);

}  // namespace quelto::library
