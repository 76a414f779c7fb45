/*
 * Sorts a path into a storage kind by comparing text, with no look at the file itself. The path is
 * cleaned first; one under gvfs is judged by the name of its mount folder, and one outside it by
 * the file system type that the mount table gives. A separate test tells refused access from other
 * errors.
 */
#include "import/storage_classification.h"

#include <cerrno>

#include <QDir>
#include <QRegularExpression>

#include "platform/posix_error.h"

namespace quelto::import {

namespace {

// gvfs names a FUSE folder after its mount: "google-drive:host=gmail.com,user=alice".
CloudStorageKind classifyGvfsBackend(const QString& mountName)
{
    // The part before the first colon names the backend: "google-drive:host=gmail.com,user=alice"
    // gives "google-drive". A name without a colon is compared whole.
    const QString backend = mountName.section(QLatin1Char(':'), 0, 0);
    if (backend == QLatin1String("google-drive")) {
        return CloudStorageKind::GoogleDrive;
    }
    if (backend == QLatin1String("onedrive")) {
        return CloudStorageKind::OneDrive;
    }
    if (backend == QLatin1String("dav") || backend == QLatin1String("davs")) {
        return CloudStorageKind::OtherCloud;
    }
    return CloudStorageKind::Local;  // sftp, smb-share, ftp, nfs, mtp, ...
}

CloudStorageKind classifyFileSystem(const QString& fsType)
{
    if (fsType == QLatin1String("fuse.google-drive-ocamlfuse")) {
        return CloudStorageKind::GoogleDrive;
    }
    if (fsType == QLatin1String("fuse.onedriver")) {
        return CloudStorageKind::OneDrive;
    }
    if (fsType == QLatin1String("fuse.rclone") || fsType == QLatin1String("davfs") ||
        fsType == QLatin1String("fuse.davfs")) {
        return CloudStorageKind::OtherCloud;
    }
    return CloudStorageKind::Local;
}

}  // namespace

CloudStorageKind classifyCloudStorage(const QString& path, const MountTable& mounts)
{
    static const QRegularExpression gvfs(QStringLiteral("^/run/user/[0-9]+/gvfs/([^/]+)(/|$)"));
    const QString clean = QDir::cleanPath(path);
    const QRegularExpressionMatch match = gvfs.match(clean);
    if (match.hasMatch()) {
        // This must come before the mount lookup: gvfs shows its backends through one FUSE mount,
        // so the file system type cannot tell them apart.
        return classifyGvfsBackend(match.captured(1));
    }
    if (const auto mount = mounts.containing(clean)) {
        return classifyFileSystem(mount->fsType);
    }
    return CloudStorageKind::Local;
}

bool isPermissionDenied(const Error& error)
{
    return isPosixError(error, EACCES) || isPosixError(error, EPERM);
}

}  // namespace quelto::import
