/*
 * Reuses the drag code's bookmark resolution for a single track, under a far shorter limit of 200
 * ms against the drag's 2000 ms.
 */
#include "app/views/track_reveal.h"

#include <chrono>
#include <vector>

#include "import/bookmark_resolver.h"
#include "library/track_drag.h"
#include "storage/track_record.h"

namespace quelto::app {

namespace {

constexpr std::chrono::milliseconds kRevealResolveLimit{200};

}  // namespace

std::optional<QString> revealableTrackFile(const storage::Track& track,
                                           const std::shared_ptr<storage::DatabasePool>& pool)
{
    const std::vector<library::DragResolution> resolved = library::resolveDragSourcesWithin(
        pool, import::BookmarkResolver(), {library::DragSource::of(track)}, kRevealResolveLimit);
    // One source went in, so just a single File result counts; an empty list or another kind
    // yields nullopt.
    if (resolved.size() == 1 && resolved.front().kind == library::DragResolution::Kind::File) {
        return resolved.front().path;
    }
    return std::nullopt;
}

}  // namespace quelto::app
