/*
 * Turns dragged table rows into file paths in two halves: a blocking one that reads the absent
 * bookmarks and follows them, and one that acts on the outcomes through hooks. Sources become
 * DragResolution values, one per source and in the same order, which carry errors as data, so that
 * the blocking half itself neither logs nor calls a hook. The time-limited variant runs the
 * blocking half on a detached thread that owns its pool, resolver and sources, because the work
 * may outlast the wait.
 */
#include "library/track_drag.h"

#include "library/library_table_texts.h"
#include "platform/bounded_async_work.h"
#include "platform/logger.h"
#include "storage/database_pool.h"
#include "storage/track_record.h"

namespace quelto::library {

using Kind = DragResolution::Kind;

DragSource DragSource::of(const storage::Track& track)
{
    // Filled by position, so the order must follow DragSource's fields: several neighbours are
    // plain strings, and swapping two of them would still compile.
    return {track.id.value, track.filePath, track.title.value_or(track.filePath),
            track.fileBookmark, track.updatedAt};
}

std::vector<DragResolution> resolveDragSources(storage::DatabasePool* pool,
                                               const import::BookmarkResolver& resolver,
                                               const std::vector<DragSource>& sources)
{
    // Runs parallel to `sources`; toRead holds the positions still empty, so that a fetched
    // bookmark lands beside its own track.
    std::vector<std::optional<QByteArray>> bookmarks;
    bookmarks.reserve(sources.size());
    std::vector<size_t> toRead;
    for (size_t i = 0; i < sources.size(); ++i) {
        bookmarks.push_back(sources[i].bookmark);
        if (!sources[i].bookmark) {
            toRead.push_back(i);
        }
    }
    // Kept rather than returned at once, because tracks that have a bookmark can still be resolved
    // after a failed read.
    std::optional<Error> readError;
    if (!toRead.empty() && pool) {
        Result<void> read = pool->read([&](SQLite::Database& db) -> Result<void> {
            for (const size_t i : toRead) {
                Result<std::optional<QByteArray>> one =
                    storage::Track::fetchBookmark(db, storage::TrackId{sources[i].trackId});
                if (!one) {
                    // The first failure ends the read, but slots already filled stay filled: if
                    // the second of three fetches fails, a bookmark found by the first is still
                    // followed, and the other two become ReadFailed.
                    return fail(one.error());
                }
                bookmarks[i] = std::move(*one);
            }
            return {};
        });
        if (!read) {
            readError = read.error();
        }
    }

    std::vector<DragResolution> resolutions;
    resolutions.reserve(sources.size());
    for (size_t i = 0; i < sources.size(); ++i) {
        const DragSource& source = sources[i];
        DragResolution resolution{Kind::NoBookmark, source.trackId, source.title, {}, {}, {}};
        // Tested first, since after a failed read an empty slot does not prove that the track has
        // no bookmark.
        if (!bookmarks[i] && readError) {
            resolution.kind = Kind::ReadFailed;
            resolution.detail = readError->description();
        } else if (bookmarks[i]) {
            Result<import::ResolveResult, import::BookmarkError> resolved =
                resolver.resolve(bookmarks[i], source.filePath);
            if (resolved) {
                resolution.kind = Kind::File;
                resolution.path = resolved->path;
                resolution.refreshedBookmark = resolved->refreshedBookmark;
            } else {
                resolution.kind = Kind::Unresolved;
                resolution.detail = resolved.error().description();
            }
        }
        resolutions.push_back(std::move(resolution));
    }
    return resolutions;
}

QStringList applyDragResolutions(const std::vector<DragResolution>& resolutions,
                                 const DragHooks& hooks)
{
    QStringList files;
    for (const DragResolution& resolution : resolutions) {
        switch (resolution.kind) {
            case Kind::File:
                if (resolution.refreshedBookmark && hooks.persistRefreshed) {
                    hooks.persistRefreshed(resolution.trackId, *resolution.refreshedBookmark);
                }
                files.append(resolution.path);
                break;
            case Kind::Unresolved:
                Logger::bookmarks().error(
                    table_texts::kDragUnresolved.arg(resolution.trackId, resolution.detail));
                // An unresolved bookmark is logged and then also reported as unreachable, like an
                // absent one.
                [[fallthrough]];
            case Kind::NoBookmark:
                if (hooks.postUnreachable) {
                    hooks.postUnreachable(resolution.trackId, resolution.title);
                }
                break;
            case Kind::ReadFailed:
                Logger::bookmarks().error(
                    table_texts::kDragBookmarkReadFailed.arg(resolution.trackId, resolution.detail));
                break;
        }
    }
    return files;
}

std::vector<DragResolution> resolveDragSourcesWithin(std::shared_ptr<storage::DatabasePool> pool,
                                                     import::BookmarkResolver resolver,
                                                     std::vector<DragSource> sources,
                                                     std::chrono::milliseconds limit)
{
    using Resolutions = std::vector<DragResolution>;
    import::BoundedResume<Resolutions> box = import::startDetached<Resolutions>(
        [pool = std::move(pool), resolver = std::move(resolver),
         sources = std::move(sources)](const CancelToken&) -> Result<Resolutions> {
            // The closure holds the shared pool for the whole call, so the raw pointer stays valid
            // even after the waiting caller has returned.
            return resolveDragSources(pool.get(), resolver, sources);
        },
        CancelToken());
    std::optional<Result<Resolutions>> settled =
        box.waitUntil(import::BoundedClock::now() + limit);
    // Covers both an empty optional (time-out) and a settled error. The empty list returned is
    // shorter than the list of sources, which is how DragPrefetch::resolutionsFor recognises that
    // no answer came.
    if (!settled || !*settled) {
        Logger::bookmarks().error(QStringLiteral("The files of a drag were not found within %1 ms")
                                      .arg(limit.count()));
        return {};
    }
    return std::move(**settled);
}

}  // namespace quelto::library
