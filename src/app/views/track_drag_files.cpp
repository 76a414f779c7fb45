#include "app/views/track_drag_files.h"

#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <vector>

#include "import/bookmark_resolver.h"
#include "import/bookmark_store.h"
#include "library/track_drag.h"
#include "library/track_list.h"

namespace quelto::app {

namespace {

// How long a drag waits for its files: a stat on a dead mount can hang.
constexpr std::chrono::milliseconds kDragResolveLimit{2000};

}  // namespace

QStringList trackDragFiles(const library::TrackList& tracks,
                           const std::shared_ptr<storage::DatabasePool>& pool,
                           const std::function<void(const QString& trackId, const QString& title)>&
                               postUnreachable,
                           const QStringList& trackIds)
{
    std::vector<library::DragSource> sources;
    sources.reserve(static_cast<size_t>(trackIds.size()));
    for (const QString& id : trackIds) {
        if (const storage::Track* track = tracks.find(id)) {
            sources.push_back(library::DragSource::of(*track));
        }
    }
    const std::vector<library::DragResolution> resolutions = library::resolveDragSourcesWithin(
        pool, import::BookmarkResolver(), std::move(sources), kDragResolveLimit);
    library::DragHooks hooks;
    hooks.postUnreachable = postUnreachable;
    if (pool) {
        hooks.persistRefreshed = [pool](const QString& id, const QByteArray& bookmark) {
            // The drag does not wait for the write.
            (void)QtConcurrent::run([pool, id, bookmark] {
                import::BookmarkStore::persistRefreshedBookmark(*pool, id, bookmark);
            });
        };
    }
    return library::applyDragResolutions(resolutions, hooks);
}

}  // namespace quelto::app
