#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QString>

#include "platform/mount_table.h"
#include "platform/result.h"

namespace quelto::import {

// Why a bookmark could not be made or followed. Callers tell the kinds apart: a missing file
// makes a track unreachable, a permission failure is reported as such.
struct BookmarkError {
    enum class Kind {  // stored as Error::code by toError(); never renumber
        CreationFailed = 1,
        ResolutionFailed = 2,
        AccessDenied = 3,
    };

    Kind kind = Kind::ResolutionFailed;
    QString path;  // CreationFailed: the file; AccessDenied: "<bookmark>" or the file
    std::optional<Error> underlying;  // absent for a file that may have moved

    QString description() const;
    // Domain "bookmark", the kind as the code, description() as the message.
    Error toError() const;
};

inline const QString kBookmarkErrorDomain = QStringLiteral("bookmark");
inline const QString kBookmarkPlaceholderPath = QStringLiteral("<bookmark>");

// Where a bookmark led, and the bookmark to store in its place when it had to be repaired.
struct ResolveResult {
    QString path;
    bool isStale = false;                         // stale, or found only on the second attempt
    std::optional<QByteArray> refreshedBookmark;  // store it when present
};

// What the system says of one file.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeSeconds = 0;
    qint64 mtimeNanoseconds = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The system calls bookmarks need, replaceable in tests and shareable across many resolutions
// (an import takes one mount-table snapshot for the whole run).
struct FileSystemAccess {
    // stat() of the path, failing with errno; a file that exists but cannot be read fails with
    // EACCES.
    std::function<Result<FileIdentity>(const QString& path)> identify;
    std::function<MountTable()> mounts;

    // The real file system and a fresh read of the mount table on each use.
    static FileSystemAccess system();
};

// Makes and follows QUELTO's file bookmarks: a versioned JSON blob with the path, device, inode,
// size, mtime, the file system's UUID, its mount root and the path relative to it. Following
// one: the stored path with the same device and inode is fresh; another file at that path makes
// it stale; else the file is looked for on a mounted file system with the same UUID (a drive
// mounted elsewhere now); a permission failure is AccessDenied; last, the track's stored path.
// Holds no state; usable from any thread. Never writes the database and logs no failure.
class BookmarkResolver {
public:
    explicit BookmarkResolver(FileSystemAccess fileSystem = FileSystemAccess::system());

    [[nodiscard]] Result<QByteArray, BookmarkError> makeBookmark(const QString& path) const;

    // `bookmark` is absent when the row has none.
    [[nodiscard]] Result<ResolveResult, BookmarkError> resolve(
        const std::optional<QByteArray>& bookmark, const QString& storedPath) const;

    // Rebuilds a bookmark from a path where a file still is.
    [[nodiscard]] Result<ResolveResult, BookmarkError> recoverFromStoredPath(
        const QString& path) const;

    // For one-shot readers that repair nothing: the two attempts of resolve() without the stored
    // path. A stale or relocated bookmark is logged and its path used as it is.
    [[nodiscard]] Result<QString, BookmarkError> resolveOnce(const QByteArray& bookmark) const;

private:
    enum class Found { Fresh, Replaced, Relocated };
    struct Located {
        QString path;
        Found how;
    };
    Result<Located> locate(const QByteArray& bookmark) const;

    FileSystemAccess m_fileSystem;
};

}  // namespace quelto::import
