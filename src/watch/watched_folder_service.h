#pragma once

#include <memory>
#include <vector>

#include <QFuture>
#include <QString>

#include "platform/result.h"
#include "watch/watch_environment.h"
#include "watch/watch_scan_plan.h"
#include "watch/watched_folder_store.h"

namespace SQLite {
class Database;
}

namespace quelto {
class Preferences;
}

namespace quelto::storage {
class DatabasePool;
}

namespace quelto::watch {

// Domain of the error addFolder gives for a folder that overlaps a watched one; its message is
// shown to the user as it is. Other errors of addFolder are bookmark or database errors.
inline const QString kWatchFolderErrorDomain = QStringLiteral("watched_folder");
bool isWatchFolderError(const Error& error);

// The watched folders of the library: the list, adding and removing folders, and the scan.
// Holds no state beyond what it is given; copies are cheap and share the pool. The plain
// methods block the calling thread (never call them on the GUI thread); the ...Async twins run
// them on the global thread pool: deliver their futures with QFuture::then(context, ...).
class WatchedFolderService {
public:
    WatchedFolderService(std::shared_ptr<storage::DatabasePool> pool,
                         const Preferences* preferences,
                         WatchEnvironment environment = WatchEnvironment::system());

    // The enabled folders in the order added, each with whether its bookmark leads to an
    // existing folder now. The folders are looked at side by side under one folder deadline; one
    // that does not answer by then is unavailable. Fails only when the read fails.
    [[nodiscard]] Result<std::vector<WatchedFolderItem>> loadFolders() const;
    QFuture<Result<std::vector<WatchedFolderItem>>> loadFoldersAsync() const;

    // Watches the folder at `path`, stored under its cleaned path (case kept). A folder equal
    // to, inside or around a stored one (enabled or not) is refused with a watched-folder error
    // and nothing is written; a folder that cannot be bookmarked gives the bookmark error.
    [[nodiscard]] Result<WatchedFolderId> addFolder(const QString& path) const;
    QFuture<Result<WatchedFolderId>> addFolderAsync(const QString& path) const;

    // Removes the folder row inside the caller's write; its tracks stay in the library.
    [[nodiscard]] static Result<void> removeFolder(SQLite::Database& writer,
                                                   const WatchedFolderId& id);

    // Compares the watched folders with the library and updates the tracks on the way (see
    // WatchScan). Never fails: a scan that cannot read the library returns the empty plan.
    // Overlapping scans are the caller's to prevent.
    WatchScanPlan scan() const;
    QFuture<WatchScanPlan> scanAsync() const;

private:
    std::shared_ptr<storage::DatabasePool> m_pool;
    const Preferences* m_preferences;
    WatchEnvironment m_environment;
};

}  // namespace quelto::watch
