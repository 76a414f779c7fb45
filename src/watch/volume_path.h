#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "platform/mount_table.h"

namespace quelto::storage {
struct Track;
}

namespace quelto::watch {

// Where an external drive is mounted and what it is called.
struct VolumeRoot {
    QString path;  // "/media/alice/Drive"
    QString name;  // "Drive"

    bool operator==(const VolumeRoot&) const = default;
};

// Unreachable tracks on one external volume.
struct UnreachableGroup {
    QString volumeName;  // as the track paths spell it
    QString rootPath;    // the volume root; identifies the group
    int trackCount = 0;

    bool operator==(const UnreachableGroup&) const = default;
};

// Path rules of external drives. Drives are mounted at /media/<user>/<name>,
// /run/media/<user>/<name>, /media/<name> or /mnt/<name>; a drive counts as mounted when the
// mount table has an entry at exactly its root. The mount table is an argument, so callers take
// one snapshot for many questions and tests feed fixtures. Nothing here touches the disk.
class VolumePath {
public:
    // The external volume a path lies on, or nullopt for a path elsewhere (the system disk).
    // Under /media the root is /media/<a>/<b> when that is mounted, or when <a> is `userName`
    // and <b> exists; otherwise /media/<a>. Names are compared exactly.
    static std::optional<VolumeRoot> volumeRoot(const QString& path, const MountTable& mounts,
                                                const QString& userName = currentUserName());

    // One group per volume root of the unreachable tracks on external volumes, sorted by name
    // (case-insensitive, locale-aware), then by root. Other tracks are not counted.
    static std::vector<UnreachableGroup> unreachableGroups(
        const std::vector<const storage::Track*>& tracks, const MountTable& mounts,
        const QString& userName = currentUserName());
    // Puts groups in that order.
    static void sortGroups(std::vector<UnreachableGroup>& groups);

    // True when the table has an entry mounted exactly at `rootPath`.
    static bool isMounted(const QString& rootPath, const MountTable& mounts);

    // False only for a path under an external volume root at which nothing is mounted: its
    // drive is away, so its files are neither missing nor found. Needs no user name: either
    // root a /media path may have counts.
    static bool isVolumeReachable(const QString& path, const MountTable& mounts);

    // True for a path inside a Trash folder: the freedesktop Trash of the home folder
    // (`homeTrash`, normally ~/.local/share/Trash) or of a volume (.Trash-<uid>, .Trash/<uid>),
    // and the .Trash and .Trashes folders of other systems' volumes. Letters compared exactly.
    static bool isInTrash(const QString& path, const QString& homeTrash = defaultHomeTrash());

    static QString currentUserName();
    static QString defaultHomeTrash();
};

}  // namespace quelto::watch
