#pragma once

#include <optional>

#include <QByteArrayView>
#include <QList>
#include <QString>

#include "platform/result.h"

namespace quelto {

// One line of /proc/self/mountinfo.
struct MountEntry {
    int mountId = 0;
    int parentId = 0;
    quint32 major = 0;
    quint32 minor = 0;
    QString root;        // the folder of the file system that is mounted here; "/" for all of it
    QString mountPoint;  // where it is mounted
    QString fsType;      // "ext4", "vfat", "fuse.rclone", ...
    QString source;      // "/dev/sdb1", "server:/export", ...
    QString fsUuid;      // the file system's UUID; empty when unknown

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// A block device known by the UUID of its file system (an entry of /dev/disk/by-uuid).
struct DiskUuid {
    QString uuid;
    QString devicePath;  // the device node the link points at, e.g. "/dev/sdb1"
    quint32 major = 0;
    quint32 minor = 0;
};

// The mounted file systems of this process, read from /proc/self/mountinfo. Paths are compared
// exactly: Linux file systems are case-sensitive.
class MountTable {
public:
    static constexpr const char* kMountInfoPath = "/proc/self/mountinfo";
    static constexpr const char* kDiskUuidDir = "/dev/disk/by-uuid";

    MountTable() = default;

    // Parses mountinfo text; malformed lines are skipped. UUIDs stay empty until attachUuids().
    static MountTable parse(QByteArrayView mountinfo);

    // The current table with file-system UUIDs from /dev/disk/by-uuid where that folder exists.
    [[nodiscard]] static Result<MountTable> readCurrent();

    // The entries of a by-uuid folder; empty when it does not exist (containers, some systems).
    static QList<DiskUuid> readDiskUuids(const QString& dir = QString::fromLatin1(kDiskUuidDir));

    // Gives each entry the UUID of the disk with its device number or its source device path.
    void attachUuids(const QList<DiskUuid>& disks);

    const QList<MountEntry>& entries() const { return m_entries; }

    // The entry mounted exactly at `path`; the topmost one when several are stacked there.
    std::optional<MountEntry> atMountPoint(const QString& path) const;
    bool isMounted(const QString& path) const { return atMountPoint(path).has_value(); }

    // The mount that holds `path`: the longest mount point equal to it or a parent folder of it.
    std::optional<MountEntry> containing(const QString& path) const;

    // Every mount of the file system with that UUID, in table order.
    QList<MountEntry> withUuid(const QString& uuid) const;

    // Undoes the octal escapes of mountinfo fields ("\040" for a space, "\134" for "\").
    static QString unescape(QByteArrayView field);

    friend bool operator==(const MountTable&, const MountTable&) = default;

private:
    QList<MountEntry> m_entries;
};

// True when `path` is `folder` or lies below it (plain text comparison of whole path pieces).
bool isPathAtOrBelow(const QString& path, const QString& folder);

}  // namespace quelto
