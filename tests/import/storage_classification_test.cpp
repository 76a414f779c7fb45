/*
 * Checks two decisions: what kind of cloud storage a path lies on, and whether an error means that
 * access was refused. The first test runs a list of paths against one fixed mount table; the
 * second builds errors from errno values. Neither depends on the real mounts of the machine.
 */
#include "import/storage_classification.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "platform/posix_error.h"

namespace quelto::import {
namespace {

// Lines follow the layout of Linux mountinfo: the mount point is the fifth field, and the
// filesystem type and source come after the lone dash. A space in a path is written as \040, so
// the last entry must be decoded before "Box Set" can match it.
constexpr char kMountInfo[] =
    "27 1 254:0 / / rw - ext4 /dev/vda rw\n"
    "60 27 0:44 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "61 27 0:45 / /home/alice/Remote rw - fuse.rclone box-remote: rw\n"
    "62 27 0:46 / /home/alice/OneDrive rw - fuse.onedriver onedriver rw\n"
    "63 27 0:47 / /home/alice/GDrive rw - fuse.google-drive-ocamlfuse gdfuse rw\n"
    "64 27 0:48 / /mnt/nextcloud rw - davfs https://cloud.example.org/dav rw\n"
    "65 27 0:49 / /mnt/nas rw - cifs //nas/music rw\n"
    "66 27 8:17 / /media/alice/Box\\040Set rw - vfat /dev/sdb1 rw\n";

TEST(ClassifyCloudStorage, ByGvfsBackendAndMountType)
{
    const MountTable mounts = MountTable::parse(kMountInfo);
    // Below the gvfs mount, the backend name before the colon decides: smb-share and sftp stay
    // Local although the same mount also serves google-drive.
    const struct {
        const char* path;
        CloudStorageKind kind;
    } cases[] = {
        {"/run/user/1000/gvfs/google-drive:host=gmail.com,user=alice/Music/a.wav",
         CloudStorageKind::GoogleDrive},
        {"/run/user/1000/gvfs/onedrive:host=live.com,user=alice/a.wav", CloudStorageKind::OneDrive},
        {"/run/user/1000/gvfs/davs:host=cloud.example.org,ssl=true/a.wav",
         CloudStorageKind::OtherCloud},
        {"/run/user/1000/gvfs/smb-share:server=nas,share=music/a.wav", CloudStorageKind::Local},
        {"/run/user/1000/gvfs/sftp:host=studio/a.wav", CloudStorageKind::Local},
        {"/run/user/1000/gvfs", CloudStorageKind::Local},
        {"/home/alice/Remote/a.wav", CloudStorageKind::OtherCloud},
        {"/home/alice/OneDrive/deep/er/a.wav", CloudStorageKind::OneDrive},
        {"/home/alice/GDrive/a.wav", CloudStorageKind::GoogleDrive},
        {"/mnt/nextcloud/a.wav", CloudStorageKind::OtherCloud},
        {"/mnt/nas/a.wav", CloudStorageKind::Local},
        {"/media/alice/Box Set/a.wav", CloudStorageKind::Local},
        // The mount of the cloud folder decides, not a name that merely looks like it.
        {"/home/alice/OneDrive2/a.wav", CloudStorageKind::Local},
        {"/home/alice/Remote/../Music/a.wav", CloudStorageKind::Local},
        {"/home/alice/Dropbox/a.wav", CloudStorageKind::Local},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(classifyCloudStorage(QString::fromUtf8(c.path), mounts), c.kind);
    }
}

TEST(IsPermissionDenied, OnlyAccessRefusals)
{
    // A refusal can arrive as either EACCES or EPERM, so both have to count, while a missing file
    // must not.
    EXPECT_TRUE(isPermissionDenied(posixError(EACCES, QStringLiteral("open"))));
    EXPECT_TRUE(isPermissionDenied(posixError(EPERM, QStringLiteral("open"))));
    EXPECT_FALSE(isPermissionDenied(posixError(ENOENT, QStringLiteral("open"))));
    // The same number in another domain is not an errno.
    EXPECT_FALSE(isPermissionDenied(Error{QStringLiteral("ffmpeg"), EACCES, QString(), false}));
}

}  // namespace
}  // namespace quelto::import
