/*
 * Turns a file path into a JSON bookmark and finds the file again from one. makeBookmark() gathers
 * a Blob and encode() writes it; locate() decodes it and asks for the identity of the stored path,
 * then of the places relocations() works out from the mount table. resolve() and resolveOnce()
 * both build on locate(), but only resolve() makes a new bookmark or goes on to
 * recoverFromStoredPath(). A repaired bookmark goes back to the caller, which has to store it.
 */
#include "import/bookmark_resolver.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/logger.h"
#include "import/file_access_texts.h"
#include "import/file_version.h"
#include "import/storage_classification.h"
#include "platform/posix_error.h"

namespace quelto::import {

namespace {

constexpr int kBlobVersion = 1;

// The stored form of a bookmark. Device and inode are 64-bit, so they travel as decimal text.
struct Blob {
    QString path;
    FileIdentity identity;
    QString fsUuid;
    QString mountRoot;     // where the file system was mounted
    QString fsRoot;        // which folder of it was mounted there ("/" for all of it)
    QString relativePath;  // the file below mountRoot, without a leading "/"
};

QByteArray encode(const Blob& blob)
{
    QJsonObject json;
    json.insert(QStringLiteral("version"), kBlobVersion);
    json.insert(QStringLiteral("path"), blob.path);
    json.insert(QStringLiteral("device"), QString::number(blob.identity.device));
    json.insert(QStringLiteral("inode"), QString::number(blob.identity.inode));
    json.insert(QStringLiteral("size"), QString::number(blob.identity.size));
    // Padding to nine digits keeps the fraction right: 12 s and 5000000 ns give "12.005000000",
    // where "12.5000000" would read as half a second.
    json.insert(QStringLiteral("mtime"),
                QStringLiteral("%1.%2")
                    .arg(blob.identity.mtimeSeconds)
                    .arg(blob.identity.mtimeNanoseconds, 9, 10, QLatin1Char('0')));
    json.insert(QStringLiteral("fsUuid"), blob.fsUuid);
    json.insert(QStringLiteral("mountRoot"), blob.mountRoot);
    json.insert(QStringLiteral("fsRoot"), blob.fsRoot);
    json.insert(QStringLiteral("relativePath"), blob.relativePath);
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Size and mtime are written by encode() but not read back: they stay 0 here, and locate() does
// not compare them.
std::optional<Blob> decode(const QByteArray& bytes)
{
    const QJsonObject json = QJsonDocument::fromJson(bytes).object();
    if (json.value(QStringLiteral("version")).toInt() != kBlobVersion) {
        return std::nullopt;
    }
    Blob blob;
    blob.path = json.value(QStringLiteral("path")).toString();
    bool deviceOk = false;
    bool inodeOk = false;
    blob.identity.device = json.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    blob.identity.inode = json.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    // Missing or non-decimal text leaves the flag false. The mount fields below may be missing:
    // without them the bookmark can still be followed at its path.
    if (!blob.path.startsWith(QLatin1Char('/')) || !deviceOk || !inodeOk) {
        return std::nullopt;
    }
    blob.fsUuid = json.value(QStringLiteral("fsUuid")).toString();
    blob.mountRoot = json.value(QStringLiteral("mountRoot")).toString();
    blob.fsRoot = json.value(QStringLiteral("fsRoot")).toString();
    blob.relativePath = json.value(QStringLiteral("relativePath")).toString();
    return blob;
}

// A folder that already ends in a slash gets no second one ("/" and "a.wav" give "/a.wav"), and an
// empty relative path means the folder itself.
QString joinPath(const QString& folder, const QString& relative)
{
    if (relative.isEmpty()) {
        return folder;
    }
    return folder.endsWith(QLatin1Char('/')) ? folder + relative
                                             : folder + QLatin1Char('/') + relative;
}

// Where the bookmarked file would be on each mount of its file system that shows it.
QStringList relocations(const Blob& blob, const MountTable& mounts)
{
    QStringList candidates;
    if (blob.fsUuid.isEmpty() || blob.fsRoot.isEmpty()) {
        return candidates;
    }
    // The path as the file system itself sees it, whatever part of it is mounted: fsRoot "/music"
    // and relativePath "a/b.wav" give "/music/a/b.wav".
    const QString inFileSystem = joinPath(blob.fsRoot, blob.relativePath);
    for (const MountEntry& mount : mounts.withUuid(blob.fsUuid)) {
        if (!isPathAtOrBelow(inFileSystem, mount.root)) {
            continue;
        }
        // With "/music/a" mounted at "/mnt/x", cutting 8 + 1 characters from "/music/a/b.wav"
        // leaves "b.wav", so the candidate is "/mnt/x/b.wav". The root "/" is its own slash, so
        // only one character goes.
        const QString below = mount.root == QLatin1String("/")
                                  ? inFileSystem.mid(1)
                                  : inFileSystem.mid(mount.root.size() + 1);
        const QString candidate = joinPath(mount.mountPoint, below);
        if (candidate != blob.path && !candidates.contains(candidate)) {
            candidates.append(candidate);
        }
    }
    return candidates;
}

BookmarkError accessDenied(const QString& path, const Error& error)
{
    return BookmarkError{BookmarkError::Kind::AccessDenied, path, error};
}

// stat() can succeed on a file its caller may not read, so the right to read is asked for
// separately. A symbolic link gives the identity of its target.
Result<FileIdentity> identifySystemFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        return fail(
            posixError(errno, QStringLiteral("Could not look at ") + QFileInfo(path).fileName()));
    }
    // Effective rights, as an open() would get them.
    if (::faccessat(AT_FDCWD, native.constData(), R_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM)) {
        return fail(
            posixError(errno, QStringLiteral("Could not read ") + QFileInfo(path).fileName()));
    }
    return fileIdentityOf(st);
}

}  // namespace

QString BookmarkError::description() const
{
    const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
    const QString reason = underlying ? underlying->description() : QString();
    switch (kind) {
        case Kind::CreationFailed:
            return texts::kBookmarkCreationFailed.toString().arg(name, reason);
        case Kind::ResolutionFailed:
            return underlying ? texts::kBookmarkResolutionFailed.toString().arg(reason)
                              : texts::kBookmarkFileMayHaveMoved.toString();
        case Kind::AccessDenied:
            return texts::kBookmarkAccessDenied.toString().arg(name, reason);
    }
    return {};
}

Error BookmarkError::toError() const
{
    return Error{kBookmarkErrorDomain, static_cast<int>(kind), description(),
                 underlying && underlying->cancellation};
}

FileSystemAccess FileSystemAccess::system()
{
    // A mount table that cannot be read counts as empty: a bookmark made then has no mount fields,
    // and one followed then is tried at its path only.
    return FileSystemAccess{&identifySystemFile,
                            [] { return MountTable::readCurrent().value_or(MountTable()); }};
}

BookmarkResolver::BookmarkResolver(FileSystemAccess fileSystem)
    : m_fileSystem(std::move(fileSystem))
{
}

Result<QByteArray, BookmarkError> BookmarkResolver::makeBookmark(const QString& path) const
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const auto identity = m_fileSystem.identify(absolute);
    if (!identity) {
        return fail(BookmarkError{BookmarkError::Kind::CreationFailed, absolute, identity.error()});
    }
    Blob blob;
    blob.path = absolute;
    blob.identity = *identity;
    if (const auto mount = m_fileSystem.mounts().containing(absolute)) {
        blob.fsUuid = mount->fsUuid;
        blob.mountRoot = mount->mountPoint;
        blob.fsRoot = mount->root;
        // For "/mnt/usb/a/b.wav" on "/mnt/usb", mid(9) gives "a/b.wav". On "/" the same sum would
        // be mid(2) and eat the first letter of the name.
        blob.relativePath = absolute == mount->mountPoint ? QString()
                            : mount->mountPoint == QLatin1String("/")
                                ? absolute.mid(1)
                                : absolute.mid(mount->mountPoint.size() + 1);
    }
    return encode(blob);
}

Result<BookmarkResolver::Located> BookmarkResolver::locate(const QByteArray& bookmark) const
{
    const std::optional<Blob> blob = decode(bookmark);
    if (!blob) {
        return fail(kBookmarkErrorDomain, 0, texts::kBookmarkUnreadable.toString());
    }
    const auto first = m_fileSystem.identify(blob->path);
    if (first) {
        // Size and mtime play no part: a file edited in place stays Fresh, while one put in its
        // place with another inode is Replaced.
        const bool same =
            first->device == blob->identity.device && first->inode == blob->identity.inode;
        return Located{blob->path, same ? Found::Fresh : Found::Replaced};
    }
    // The drive may be mounted elsewhere now: look for it by its file system's UUID.
    std::optional<Error> denied;
    if (isPermissionDenied(first.error())) {
        denied = first.error();
    }
    Error last = first.error();
    // The first candidate that can be identified wins, even after a denial at the stored path.
    for (const QString& candidate : relocations(*blob, m_fileSystem.mounts())) {
        const auto found = m_fileSystem.identify(candidate);
        if (found) {
            return Located{candidate, Found::Relocated};
        }
        if (!denied && isPermissionDenied(found.error())) {
            denied = found.error();
        }
        last = found.error();
    }
    // A denial outweighs a later "no such file": with EACCES at the stored path and ENOENT at a
    // candidate, EACCES is returned, and resolve() reports it instead of trying the track's stored
    // path.
    return fail(denied.value_or(last));
}

Result<ResolveResult, BookmarkError> BookmarkResolver::resolve(
    const std::optional<QByteArray>& bookmark, const QString& storedPath) const
{
    if (!bookmark) {
        return recoverFromStoredPath(storedPath);
    }
    const auto located = locate(*bookmark);
    if (located) {
        if (located->how == Found::Fresh) {
            return ResolveResult{located->path, false, std::nullopt};
        }
        // A replaced or relocated file gets a bookmark made from where it is now, or the next
        // resolution would go through the same repair. The file is looked at again, so one that
        // vanished since fails with CreationFailed.
        auto refreshed = makeBookmark(located->path);
        if (!refreshed) {
            return fail(refreshed.error());
        }
        return ResolveResult{located->path, true, std::move(*refreshed)};
    }
    // The denial may come from the blob's path or from a candidate, and locate() does not say
    // which, hence the placeholder.
    if (isPermissionDenied(located.error())) {
        return fail(accessDenied(kBookmarkPlaceholderPath, located.error()));
    }
    return recoverFromStoredPath(storedPath);
}

Result<ResolveResult, BookmarkError> BookmarkResolver::recoverFromStoredPath(
    const QString& path) const
{
    // Checked before makeBookmark(), which reports a failed look at the file as CreationFailed and
    // so would not tell a denied file from a missing one.
    const auto identity = m_fileSystem.identify(path);
    if (!identity) {
        // A file we may not read is reported as such, not as a file that moved.
        if (isPermissionDenied(identity.error())) {
            return fail(accessDenied(path, identity.error()));
        }
        return fail(BookmarkError{BookmarkError::Kind::ResolutionFailed, path, std::nullopt});
    }
    auto bookmark = makeBookmark(path);
    if (!bookmark) {
        return fail(bookmark.error());
    }
    Logger::bookmarks().notice(
        texts::kLogRecoveredBookmark.toString().arg(QFileInfo(path).fileName()));
    // isStale stays false although the bookmark is new, so a caller has to go by refreshedBookmark
    // to know there is something to store.
    return ResolveResult{QDir::cleanPath(QFileInfo(path).absoluteFilePath()), false,
                         std::move(*bookmark)};
}

Result<QString, BookmarkError> BookmarkResolver::resolveOnce(const QByteArray& bookmark) const
{
    const auto located = locate(bookmark);
    if (!located) {
        if (isPermissionDenied(located.error())) {
            return fail(accessDenied(kBookmarkPlaceholderPath, located.error()));
        }
        return fail(
            BookmarkError{BookmarkError::Kind::ResolutionFailed, QString(), located.error()});
    }
    if (located->how != Found::Fresh) {
        Logger::bookmarks().notice(texts::kLogStaleOneShot.toString());
    }
    return located->path;
}

}  // namespace quelto::import
