/*
 * Feeds a fixed mountinfo text to MountTable::parse, then checks the parsed fields, the lookups by
 * path and mount point, and the attaching of file system UUIDs; a last test reads the table of the
 * running system. Path lookups are compared by mount ID, because the text holds two mounts at one
 * point and one device mounted twice.
 */
#include "platform/mount_table.h"

#include <gtest/gtest.h>

namespace quelto {
namespace {

// Shaped like a desktop's mountinfo: a stick whose label has spaces, a bind mount of a folder,
// several optional fields, a line cut short and a stacked mount.
constexpr char kMountInfo[] =
    "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "88 27 8:17 / /media/alice/My\\040Music rw,nosuid shared:40 master:3 - vfat /dev/sdb1 rw\n"
    "89 27 8:17 /Sets/2024 /home/alice/Sets rw - vfat /dev/sdb1 rw\n"
    "90 27 0:50 / /home/alice/gdrive rw,nosuid,nodev - fuse.rclone gdrive: rw\n"
    "91 27 8:33 / /mnt/usb rw - ext4 /dev/sdc1 rw\n"
    "92 27 8:34 / /mnt/usb2 rw - ext4 /dev/sdc2 rw\n"
    "93 91 0:60 / /mnt/usb rw - tmpfs tmpfs rw\n"
    "94 27 8:1 / /cut rw - ext4\n"
    "garbage line\n"
    "\n";

TEST(MountTable, ParsesFieldsAndEscapes)
{
    const MountTable table = MountTable::parse(kMountInfo);
    // Ten lines give seven entries in file order: the line that ends after "ext4", the garbage
    // line and the empty one are skipped without failing the rest.
    ASSERT_EQ(table.entries().size(), 7);
    const MountEntry& stick = table.entries().at(1);
    EXPECT_EQ(stick.mountId, 88);
    EXPECT_EQ(stick.parentId, 27);
    EXPECT_EQ(stick.major, 8u);
    EXPECT_EQ(stick.minor, 17u);
    EXPECT_EQ(stick.mountPoint, QStringLiteral("/media/alice/My Music"));
    EXPECT_EQ(stick.fsType, QStringLiteral("vfat"));
    EXPECT_EQ(stick.source, QStringLiteral("/dev/sdb1"));
    // For a bind mount, root is the folder inside the file system that is shown at the mount
    // point.
    EXPECT_EQ(table.entries().at(2).root, QStringLiteral("/Sets/2024"));
    // Escapes are three octal digits: \134 is a backslash and \011 a tab. The final \0 is too
    // short and stays as written.
    EXPECT_EQ(MountTable::unescape("a\\134b\\011c\\0"), QStringLiteral("a\\b\tc\\0"));
}

TEST(MountTable, FindsTheMountOfAPath)
{
    const MountTable table = MountTable::parse(kMountInfo);
    // A match must end at a path separator: "My Musical" begins with "My Music" but belongs to the
    // root mount, 27.
    const struct {
        const char* path;
        int mountId;
    } cases[] = {
        {"/media/alice/My Music/track.wav", 88},
        {"/media/alice/My Music", 88},
        {"/media/alice/My Musical/track.wav", 27},
        {"/mnt/usb2/a.flac", 92},
        {"/mnt/usb/a.flac", 93},  // the topmost of two stacked mounts
        {"/home/alice/Sets/x.wav", 89},
        {"/etc/passwd", 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto entry = table.containing(QString::fromUtf8(c.path));
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->mountId, c.mountId);
    }
    EXPECT_TRUE(table.isMounted(QStringLiteral("/media/alice/My Music")));
    EXPECT_FALSE(table.isMounted(QStringLiteral("/media/alice")));
    EXPECT_EQ(table.atMountPoint(QStringLiteral("/mnt/usb"))->fsType, QStringLiteral("tmpfs"));
}

TEST(MountTable, AttachesUuidsByDeviceNumberOrNode)
{
    MountTable table = MountTable::parse(kMountInfo);
    // The numbers 8:17 match both mounts of the stick. The second device has 0:0, so its node
    // /dev/sdc2 has to identify it.
    table.attachUuids({{QStringLiteral("1234-ABCD"), QStringLiteral("/dev/sdb1"), 8, 17},
                       {QStringLiteral("c0ffee00-1111"), QStringLiteral("/dev/sdc2"), 0, 0}});
    const QList<MountEntry> stick = table.withUuid(QStringLiteral("1234-ABCD"));
    ASSERT_EQ(stick.size(), 2);
    EXPECT_EQ(stick.at(0).mountId, 88);
    EXPECT_EQ(stick.at(1).mountId, 89);
    EXPECT_EQ(table.containing(QStringLiteral("/mnt/usb2/x"))->fsUuid,
              QStringLiteral("c0ffee00-1111"));
    EXPECT_TRUE(table.containing(QStringLiteral("/mnt/usb/x"))->fsUuid.isEmpty());
    // Entries without a UUID hold an empty one, so an empty query must not match them.
    EXPECT_TRUE(table.withUuid(QString()).isEmpty());
}

TEST(MountTable, ReadsTheCurrentTable)
{
    const auto table = MountTable::readCurrent();
    ASSERT_TRUE(table.has_value());
    EXPECT_TRUE(table->isMounted(QStringLiteral("/")));
}

}  // namespace
}  // namespace quelto
