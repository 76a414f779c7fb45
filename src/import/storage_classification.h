#pragma once

#include <QString>

#include "platform/mount_table.h"
#include "platform/result.h"

namespace quelto::import {

// Where a file is kept. Only Local files are imported; the rest are reported as cloud-hosted.
enum class CloudStorageKind {
    GoogleDrive,
    Dropbox,
    OneDrive,
    Box,
    ICloud,
    OtherCloud,
    Local,
};

// Classifies by path and mount alone (nothing on disk is touched, so a hung mount cannot stall
// it): paths under /run/user/<uid>/gvfs/ in a mount of a cloud backend (Google Drive, OneDrive,
// WebDAV), and files on file systems of type fuse.rclone, fuse.onedriver,
// fuse.google-drive-ocamlfuse or davfs. Everything else, network shares included, is Local.
CloudStorageKind classifyCloudStorage(const QString& path, const MountTable& mounts);

// True for a refusal of access by the system (EACCES or EPERM), as opposed to a missing file or
// another failure.
bool isPermissionDenied(const Error& error);

}  // namespace quelto::import
