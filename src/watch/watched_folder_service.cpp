/*
 * Lists, adds, removes and scans the folders the library watches, combining database rows with
 * what the disk says at the moment. Listing reads the rows first, then checks the folders in
 * parallel under one deadline; adding refuses overlaps, makes a bookmark and only then writes.
 * Apart from removal, the blocking methods have a twin that runs them on the global thread pool
 * with a copy of the service. Failures come back as Result values, while a scan returns just its
 * plan.
 */
#include "watch/watched_folder_service.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/bounded_async_work.h"
#include "platform/deadline.h"
#include "platform/values.h"
#include "storage/database_pool.h"
#include "watch/volume_path.h"
#include "watch/watch_scan.h"

namespace quelto::watch {

namespace {

enum WatchFolderErrorCode { kOverlap = 1 };

}  // namespace

bool isWatchFolderError(const Error& error) { return error.domain == kWatchFolderErrorDomain; }

WatchedFolderService::WatchedFolderService(std::shared_ptr<storage::DatabasePool> pool,
                                           const Preferences* preferences,
                                           WatchEnvironment environment)
    : m_pool(std::move(pool)), m_preferences(preferences), m_environment(std::move(environment))
{
}

Result<std::vector<WatchedFolderItem>> WatchedFolderService::loadFolders() const
{
    auto folders = m_pool->read(
        [](SQLite::Database& db) { return WatchedFolderStore::fetchEnabledFolders(db); });
    if (!folders) {
        return fail(folders.error());
    }
    // Each folder is looked at on a thread of its own; all share one deadline, so a volume that
    // does not answer costs the list one deadline at most, whatever the number of folders.
    const MountTable mounts = m_environment.mounts();
    const import::BookmarkResolver resolver = m_environment.resolver(mounts);
    const auto fileKind = m_environment.fileKind;
    const CancelToken stop;
    std::vector<import::BoundedResume<bool>> checks;
    checks.reserve(folders->size());
    for (const StoredFolder& folder : *folders) {
        const QByteArray bookmark = folder.bookmark;
        const QString displayPath = folder.displayPath;
        // Everything the check needs is captured by value, because a check that misses the
        // deadline may still be running after loadFolders has returned and its locals are gone.
        checks.push_back(import::startDetached<bool>(
            [resolver, fileKind, mounts, bookmark,
             displayPath](const CancelToken&) -> Result<bool> {
                const auto resolved = resolver.resolve(bookmark, displayPath);
                // The volume test comes before fileKind, which is therefore not called for a path
                // on a volume that does not count as reachable.
                return resolved && VolumePath::isVolumeReachable(resolved->path, mounts) &&
                       fileKind(resolved->path) == FileKind::Directory;
            },
            stop));
    }
    // A fixed point in time rather than a duration per folder: with 3 seconds in all, a first wait
    // that uses 2 leaves 1 for the folders after it.
    const auto deadline = import::BoundedClock::now() + m_environment.folderDeadline;
    std::vector<WatchedFolderItem> items;
    items.reserve(folders->size());
    for (size_t i = 0; i < folders->size(); ++i) {
        const StoredFolder& folder = (*folders)[i];
        const auto available = checks[i].waitUntil(deadline);
        // No answer in time, an error and a plain false all end as unavailable, so one bad folder
        // does not fail the list.
        items.push_back(WatchedFolderItem{folder.id, folder.displayPath, folder.lastScannedAt,
                                          available && available->value_or(false)});
    }
    stop.cancel();
    return items;
}

QFuture<Result<std::vector<WatchedFolderItem>>> WatchedFolderService::loadFoldersAsync() const
{
    // The captured copy shares the pool and lets the service object go before the work ends; the
    // Preferences behind the raw pointer must still outlive it.
    return QtConcurrent::run(QThreadPool::globalInstance(),
                             [service = *this] { return service.loadFolders(); });
}

Result<WatchedFolderId> WatchedFolderService::addFolder(const QString& path) const
{
    // Makes the path absolute and folds "." and ".." by text alone, without following links:
    // "/music/./a/../b/" becomes "/music/b". This form is the one compared and stored.
    const QString standardized = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    auto stored = m_pool->read(
        [](SQLite::Database& db) { return WatchedFolderStore::fetchDisplayPaths(db); });
    if (!stored) {
        return fail(stored.error());
    }
    if (const auto overlap = WatchFolderLogic::overlapMessage(standardized, *stored)) {
        return fail(kWatchFolderErrorDomain, kOverlap, *overlap);
    }
    const import::BookmarkResolver resolver = m_environment.resolver(m_environment.mounts());
    // The bookmark is made from the path as the caller gave it, not from the cleaned one.
    const QString chosen = path;
    const Result<QByteArray> bookmark = import::Deadline::run<QByteArray>(
        m_environment.folderDeadline, [resolver, chosen](const CancelToken&) -> Result<QByteArray> {
            auto made = resolver.makeBookmark(chosen);
            if (!made) {
                return fail(made.error().toError());
            }
            return *made;
        });
    if (!bookmark) {
        return fail(bookmark.error());
    }
    // The id is made here, so it can be returned without reading the new row back.
    const WatchedFolderId id{newUuid()};
    const QString addedAt = m_environment.nowText();
    auto inserted = m_pool->write([&](SQLite::Database& db) {
        return WatchedFolderStore::insertFolder(db, id, *bookmark, standardized, addedAt);
    });
    if (!inserted) {
        return fail(inserted.error());
    }
    return id;
}

QFuture<Result<WatchedFolderId>> WatchedFolderService::addFolderAsync(const QString& path) const
{
    return QtConcurrent::run(QThreadPool::globalInstance(),
                             [service = *this, path] { return service.addFolder(path); });
}

Result<void> WatchedFolderService::removeFolder(SQLite::Database& writer, const WatchedFolderId& id)
{
    return WatchedFolderStore::removeFolder(writer, id);
}

WatchScanPlan WatchedFolderService::scan() const
{
    return WatchScan::run(m_pool, m_preferences, m_environment);
}

QFuture<WatchScanPlan> WatchedFolderService::scanAsync() const
{
    return QtConcurrent::run(QThreadPool::globalInstance(),
                             [service = *this] { return service.scan(); });
}

}  // namespace quelto::watch
