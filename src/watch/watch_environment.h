#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>

#include "import/audio_probe.h"
#include "import/bookmark_resolver.h"
#include "import/partial_hash.h"
#include "platform/cancel_token.h"
#include "platform/mount_table.h"
#include "platform/result.h"
#include "watch/audio_file_listing.h"

namespace quelto::watch {

// What is at a path.
enum class FileKind { None, RegularFile, Directory, Other };

// Everything the watched-folder operations ask of the system, replaceable in tests. Functions
// that touch the disk may block on a volume that does not answer: the operations call them on a
// thread they can abandon, under the deadlines below, so each must own what it uses.
struct WatchEnvironment {
    // One snapshot per operation.
    std::function<MountTable()> mounts;
    // stat() for bookmarks (made and followed with the operation's mount snapshot).
    std::function<Result<import::FileIdentity>(const QString& path)> identify;
    std::function<FolderListing(const QString& folder, const CancelToken& cancel)> listAudioFiles;
    std::function<FileKind(const QString& path)> fileKind;  // follows symbolic links
    std::function<Result<import::FileFingerprint>(const QString& path)> contentHash;
    std::function<import::ProbeOutcome(const QString& path)> probe;  // bounded by itself
    std::function<QDateTime()> now;

    // Resolving, testing and listing one watched folder.
    std::chrono::milliseconds folderDeadline{15000};
    // Hashing one file; testing the files of one mount; following one bookmark.
    std::chrono::milliseconds fileDeadline{15000};
    // Files inside it are never taken back from a bookmark.
    QString homeTrash;

    // The real system: /proc/self/mountinfo, stat(), the folder walk, the partial hash and the
    // audio probe, the clock, ~/.local/share/Trash.
    static WatchEnvironment system();

    // A resolver that makes and follows bookmarks against `snapshot`.
    import::BookmarkResolver resolver(const MountTable& snapshot) const;
    QString nowText() const;
};

// The stat() of the real system.
FileKind fileKindOf(const QString& path);

}  // namespace quelto::watch
