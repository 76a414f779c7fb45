/*
 * Turns dragged track ids into file paths: the ids become drag sources, the sources are resolved
 * through their bookmarks, and applyDragResolutions makes the final list with the hooks given to
 * it. Resolution goes through a prefetch when the caller has one and otherwise runs at once under
 * a time limit.
 */
#include "app/views/track_drag_files.h"

#include <QtConcurrent/QtConcurrentRun>
#include <chrono>
#include <vector>

#include "import/bookmark_resolver.h"
#include "import/bookmark_store.h"
#include "library/track_drag.h"
#include "library/track_drag_prefetch.h"
#include "library/track_list.h"

namespace quelto::app {

namespace {

// How long a drag waits for its files: a stat on a dead mount can hang.
constexpr std::chrono::milliseconds kDragResolveLimit{2000};

}  // namespace

std::vector<library::DragSource> trackDragSources(const library::TrackList& tracks,
                                                  const QStringList& trackIds)
{
    std::vector<library::DragSource> sources;
    sources.reserve(static_cast<size_t>(trackIds.size()));
    for (const QString& id : trackIds) {
        // An id the list does not hold is skipped, so the result can be shorter than trackIds and
        // must not be matched to it by index.
        if (const storage::Track* track = tracks.find(id)) {
            sources.push_back(library::DragSource::of(*track));
        }
    }
    return sources;
}

std::shared_ptr<library::DragPrefetch> makeDragPrefetch(
    const std::shared_ptr<storage::DatabasePool>& pool)
{
    // The lambda holds its own shared_ptr, so the pool lives at least as long as the prefetch.
    // Unlike resolveNow in trackDragFiles, this resolver passes no time limit.
    return std::make_shared<library::DragPrefetch>(
        [pool](const std::vector<library::DragSource>& sources) {
            return library::resolveDragSources(pool.get(), import::BookmarkResolver(), sources);
        });
}

QStringList trackDragFiles(const library::TrackList& tracks,
                           const std::shared_ptr<storage::DatabasePool>& pool,
                           const std::function<void(const QString& trackId, const QString& title)>&
                               postUnreachable,
                           const QStringList& trackIds, library::DragPrefetch* prefetch)
{
    std::vector<library::DragSource> sources = trackDragSources(tracks, trackIds);
    const auto resolveNow = [&pool](const std::vector<library::DragSource>& missing) {
        return library::resolveDragSourcesWithin(pool, import::BookmarkResolver(), missing,
                                                 kDragResolveLimit);
    };
    // The prefetch also receives resolveNow, to resolve sources it has no result for under the
    // same limit.
    const std::vector<library::DragResolution> resolutions =
        prefetch ? prefetch->resolutionsFor(sources, resolveNow) : resolveNow(sources);
    library::DragHooks hooks;
    hooks.postUnreachable = postUnreachable;
    // Without a pool there is nowhere to store a refreshed bookmark, so the hook stays empty.
    if (pool) {
        // Both lambdas capture by value, because the write may still run after trackDragFiles has
        // returned.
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
