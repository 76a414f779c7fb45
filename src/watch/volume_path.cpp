/*
 * Works out from the text of a path and a mount table which external drive a file belongs to and
 * whether that drive is there. piecesOf cuts off the leading names, isRunMedia and isUnder pick
 * the rule, and volumeRoot and isVolumeReachable then ask the table where the rule needs it.
 * unreachableGroups counts tracks per volumeRoot result, with caches by root and by folder, and
 * sorts last because its caches hold positions in the unsorted list. The Trash test and the user
 * name lookup do not depend on mounts.
 */
#include "watch/volume_path.h"

#include <algorithm>
#include <limits>

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include "storage/track_record.h"

namespace quelto::watch {

namespace {

// The first pieces of an absolute path, at most four: no rule below looks deeper. Paths outside
// /run, /mnt and /media stop after their first piece (the library's tracks are checked one by
// one on each change, so a full split of each path would cost the window its answers).
QStringList piecesOf(const QString& path)
{
    // A relative or empty path has no pieces, so volumeRoot finds no volume for it and
    // isVolumeReachable answers true.
    if (!path.startsWith(QLatin1Char('/'))) {
        return {};
    }
    constexpr qsizetype kDeepestRule = 4;
    QStringList pieces;
    const QStringView text(path);
    qsizetype at = 0;
    // "/run/media/alice/Drive/a.mp3" gives run, media, alice and Drive, then stops.
    while (pieces.size() < kDeepestRule && at < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('/'), at);
        if (end < 0) {
            end = text.size();
        }
        // Skipping empty pieces makes "/mnt//Drive" read the same as "/mnt/Drive".
        if (end > at) {
            const QStringView piece = text.mid(at, end - at);
            if (pieces.isEmpty() && piece != QLatin1String("run") &&
                piece != QLatin1String("mnt") && piece != QLatin1String("media")) {
                return {};  // no rule applies: nothing to allocate
            }
            pieces.append(piece.toString());
        }
        at = end + 1;
    }
    return pieces;
}

// The pieces mnt, Drive, a.mp3 with a count of 2 give "/mnt/Drive", without a trailing slash.
QString rootOf(const QStringList& pieces, qsizetype count)
{
    return QLatin1Char('/') + pieces.mid(0, count).join(QLatin1Char('/'));
}

// All four pieces are required: "/run/media/alice" names no drive, so it is treated like a path on
// the system disk.
bool isRunMedia(const QStringList& pieces)
{
    return pieces.size() >= 4 && pieces[0] == QLatin1String("run") &&
           pieces[1] == QLatin1String("media");
}

bool isUnder(const QStringList& pieces, QLatin1String top)
{
    return pieces.size() >= 2 && pieces[0] == top;
}

}  // namespace

// For /run/media and /mnt the text alone gives the root, so it is found even while the drive is
// away. Only /media needs the table and the user name, because its second piece can be either a
// user or a drive.
std::optional<VolumeRoot> VolumePath::volumeRoot(const QString& path, const MountTable& mounts,
                                                 const QString& userName)
{
    const QStringList pieces = piecesOf(path);
    qsizetype depth = 0;
    if (isRunMedia(pieces)) {
        depth = 4;
    } else if (isUnder(pieces, QLatin1String("mnt"))) {
        depth = 2;
    } else if (isUnder(pieces, QLatin1String("media"))) {
        const bool hasThird = pieces.size() >= 3;
        // The deeper mount is tried first, so a drive at /media/alice/Drive wins over a mount at
        // /media/alice.
        if (hasThird && mounts.isMounted(rootOf(pieces, 3))) {
            depth = 3;
        } else if (mounts.isMounted(rootOf(pieces, 2))) {
            // With neither root mounted, the user name decides. For user alice,
            // "/media/alice/Drive/a.mp3" gives depth 3 and "/media/Drive/Albums/a.mp3" gives depth
            // 2, while "/media/alice" alone is no drive and gives 0.
            depth = 2;
        } else if (pieces[1] == userName) {
            depth = hasThird ? 3 : 0;
        } else {
            depth = 2;
        }
    }
    if (depth == 0) {
        return std::nullopt;
    }
    return VolumeRoot{rootOf(pieces, depth), pieces[depth - 1]};
}

std::vector<UnreachableGroup> VolumePath::unreachableGroups(
    const std::vector<const storage::Track*>& tracks, const MountTable& mounts,
    const QString& userName)
{
    std::vector<UnreachableGroup> groups;
    QHash<QString, size_t> byRoot;
    // A drive's tracks sit a dozen to a folder, mostly one after another: the root (and its
    // group) is worked out once per run of a folder's tracks, and looked up once per folder
    // after that. (A folder at least four deep, so that the root never takes in the file's
    // own name.)
    constexpr size_t kNoGroup = std::numeric_limits<size_t>::max();
    QHash<QString, size_t> byFolder;
    QStringView lastFolder;  // empty when the last track's folder was not deep
    size_t lastGroup = kNoGroup;
    // Returns a position in `groups` and not a pointer, since push_back may move the elements. A
    // new group starts at 0 because the loop below counts its first track like the others.
    const auto groupOf = [&](const QString& path) {
        const std::optional<VolumeRoot> root = volumeRoot(path, mounts, userName);
        if (!root) {
            return kNoGroup;
        }
        const auto found = byRoot.constFind(root->path);
        if (found != byRoot.constEnd()) {
            return *found;
        }
        byRoot.insert(root->path, groups.size());
        groups.push_back(UnreachableGroup{root->name, root->path, 0});
        return groups.size() - 1;
    };
    for (const storage::Track* track : tracks) {
        if (track->analysisStatus != analysis::AnalysisStatus::Unreachable) {
            continue;
        }
        const QString& path = track->filePath;
        // A path without a slash makes lastIndexOf return -1; the max turns that into an empty
        // folder.
        const QStringView folder = QStringView(path).left(std::max<qsizetype>(0, path.lastIndexOf(u'/')));
        size_t group = kNoGroup;
        // The empty test matters: a path without a slash also has an empty folder, which would
        // match a reset lastFolder and take over an outdated lastGroup.
        if (!lastFolder.isEmpty() && folder == lastFolder) {
            group = lastGroup;
        } else if (folder.count(u'/') > 3) {
            // "/media/alice/Drive/Music" has four slashes and is cached; "/media/alice" has two
            // and is not, because for user alice each file directly in it would give a root of its
            // own. kNoGroup is cached too, so a folder off the external drives is not worked out
            // again.
            const QString key = folder.toString();
            const auto known = byFolder.constFind(key);
            group = known != byFolder.constEnd() ? *known : groupOf(path);
            if (known == byFolder.constEnd()) {
                byFolder.insert(key, group);
            }
            // This view points into the track's own path string, which stays in place while the
            // loop runs.
            lastFolder = folder;
            lastGroup = group;
        } else {
            group = groupOf(path);
            lastFolder = {};
        }
        if (group != kNoGroup) {
            ++groups[group].trackCount;
        }
    }
    sortGroups(groups);
    return groups;
}

// Names that compare equal once case is folded, such as "Drive" and "DRIVE", are ordered by root
// path, so two drives of one name keep a stable order.
void VolumePath::sortGroups(std::vector<UnreachableGroup>& groups)
{
    std::sort(groups.begin(), groups.end(),
              [](const UnreachableGroup& a, const UnreachableGroup& b) {
                  const int byName = QString::localeAwareCompare(a.volumeName.toCaseFolded(),
                                                                 b.volumeName.toCaseFolded());
                  return byName != 0 ? byName < 0 : a.rootPath < b.rootPath;
              });
}

bool VolumePath::isMounted(const QString& rootPath, const MountTable& mounts)
{
    return mounts.isMounted(rootPath);
}

// A mount at either possible /media root is enough: "/media/alice/Drive/a.mp3" is reachable with
// an entry at /media/alice or at /media/alice/Drive.
bool VolumePath::isVolumeReachable(const QString& path, const MountTable& mounts)
{
    const QStringList pieces = piecesOf(path);
    if (isRunMedia(pieces)) {
        return mounts.isMounted(rootOf(pieces, 4));
    }
    if (isUnder(pieces, QLatin1String("mnt"))) {
        return mounts.isMounted(rootOf(pieces, 2));
    }
    if (isUnder(pieces, QLatin1String("media"))) {
        return mounts.isMounted(rootOf(pieces, 2)) ||
               (pieces.size() >= 3 && mounts.isMounted(rootOf(pieces, 3)));
    }
    return true;
}

// The volume patterns need a slash after the folder name, so "/mnt/Drive/.Trash-1000/files/a.mp3"
// is inside but "/mnt/Drive/.Trash-1000" itself is not.
bool VolumePath::isInTrash(const QString& path, const QString& homeTrash)
{
    static const QRegularExpression volumeTrash(QStringLiteral("/\\.Trash-[0-9]+/"));
    if (path.contains(QLatin1String("/.Trash/")) || path.contains(QLatin1String("/.Trashes/")) ||
        path.contains(volumeTrash)) {
        return true;
    }
    // Without this return, an empty prefix would match at position 0 and put every absolute path
    // in the Trash.
    if (homeTrash.isEmpty()) {
        return false;
    }
    const QString trash = QDir::cleanPath(homeTrash);
    // The next character must be a slash, or "/home/alice/.local/share/Trash2/a.mp3" would count
    // as inside "Trash". The size test keeps at() within the string.
    return path.startsWith(trash) && path.size() > trash.size() &&
           path.at(trash.size()) == QLatin1Char('/');
}

QString VolumePath::currentUserName()
{
    // sysconf returns -1 when the system states no limit, hence the fallback size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 16384));
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r returns 0 with a null `found` when the user has no entry, so both are tested. The
    // name points into `buffer` and is copied into the QString before that is freed.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        return QString::fromLocal8Bit(found->pw_name);
    }
    return qEnvironmentVariable("USER");
}

QString VolumePath::defaultHomeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Trash");
}

}  // namespace quelto::watch
