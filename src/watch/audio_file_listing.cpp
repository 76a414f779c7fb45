/*
 * Lists the audio files below a folder by walking the tree depth first with an explicit stack
 * instead of recursion. Each folder is opened, read completely, sorted and then classified entry
 * by entry; its files go into the shared listing and its subfolders back to the stack. Unreadable
 * folders and undecodable names are recorded while the walk goes on. Cancelling stops it and
 * leaves a partial listing marked as cancelled.
 */
#include "watch/audio_file_listing.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/logger.h"
#include "import/audio_file_collector.h"
#include "import/import_texts.h"
#include "watch/watch_texts.h"

namespace quelto::watch {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

struct Entry {
    QByteArray name;
    unsigned char type;
};

// The state shared by all folders of one walk. It is initialised by position in
// AudioFileListing::list, so the order of the fields matters.
struct Walk {
    const QString root;
    const QString rootName;
    FolderListing listing;
    std::set<std::pair<dev_t, ino_t>> visited;

    void logUnreadable(const QString& folder, int error)
    {
        listing.unreadableFolders.append(folder);
        // Paths in the walk begin with root, so cutting its length leaves the part below it: with
        // root "/music", "/music/live" is logged as "music/live".
        const QString below = folder.mid(root.size());
        Logger::imports().notice(QStringLiteral("%1: skipped an unreadable folder %2%3: %4")
                                     .arg(texts::kStageList, rootName, below,
                                          QString::fromLocal8Bit(std::strerror(error))));
    }

    void leaveOutUndecodable(const QString& path, const QString& reason)
    {
        listing.undecodableNames.append({path, reason});
        Logger::imports().notice(QStringLiteral("%1: left out %2%3: %4")
                                     .arg(texts::kStageList, rootName, path.mid(root.size()), reason));
    }

    bool firstVisit(int fd)
    {
        struct stat st {};
        // If the folder cannot be identified it counts as new, so it is read rather than silently
        // lost.
        if (::fstat(fd, &st) != 0) {
            return true;
        }
        // Inode numbers are unique only within one device, hence the pair. A folder reachable by
        // two paths is read once.
        return visited.insert({st.st_dev, st.st_ino}).second;
    }

    // Reads one folder; returns its subfolders in name order.
    std::vector<QString> readFolder(const QString& folder, bool isRoot, const CancelToken& cancel)
    {
        const QByteArray native = QFile::encodeName(folder);
        // The root may itself be a symbolic link; below it, O_NOFOLLOW refuses a folder that was
        // swapped for a link after its parent was read.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW);
        const int fd = ::open(native.constData(), flags);
        if (fd < 0) {
            // A folder replaced by a link or a file since it was read: not a folder any more.
            if (errno != ELOOP && errno != ENOTDIR && errno != ENOENT) {
                logUnreadable(folder, errno);
            } else if (isRoot) {
                // A missing root is still reported to the caller, whereas a subfolder that
                // disappeared is passed over.
                listing.unreadableFolders.append(folder);
            }
            return {};
        }
        // On success the handle owns fd and closedir closes it too. On failure fd still has to be
        // closed here, after errno is saved, because close may change it.
        DirHandle dir(::fdopendir(fd));
        if (!dir) {
            const int error = errno;
            ::close(fd);
            logUnreadable(folder, error);
            return {};
        }
        if (!firstVisit(fd)) {
            return {};
        }
        std::vector<Entry> entries;
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        while (const dirent* item = ::readdir(dir.get())) {
            // This also drops "." and "..", which would lead the walk back to this folder and its
            // parent.
            if (item->d_name[0] != '.') {
                entries.push_back({QByteArray(item->d_name), item->d_type});
            }
            errno = 0;
        }
        // The entries read before the error are still listed, so a folder can be reported as
        // unreadable and contribute files.
        if (errno != 0) {
            logUnreadable(folder, errno);
        }
        // Plain byte order, independent of the locale: "Z.wav" comes before "a.wav".
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });

        std::vector<QString> subfolders;
        for (const Entry& entry : entries) {
            if (cancel.isCancelled()) {
                listing.cancelled = true;
                return {};
            }
            const QString name = QFile::decodeName(entry.name);
            const QString path = folder.endsWith(QLatin1Char('/'))
                                     ? folder + name
                                     : folder + QLatin1Char('/') + name;
            // A name that does not come back from a QString as it was opens nothing.
            const bool undecodable = QFile::encodeName(name) != entry.name;
            if (entry.type == DT_DIR) {
                if (undecodable) {
                    leaveOutUndecodable(path, import::texts::kFolderNameNotUtf8);
                } else {
                    subfolders.push_back(path);
                }
                continue;
            }
            const bool audio = import::hasAudioFileExtension(name);
            if (entry.type != DT_UNKNOWN && entry.type != DT_REG && entry.type != DT_LNK) {
                continue;
            }
            // With an unknown type even a name without an audio extension goes on to fstatat,
            // since it may be a folder.
            if (entry.type != DT_UNKNOWN && !audio) {
                continue;
            }
            struct stat st {};
            // Looked up relative to the open folder and without following links, so a link to a
            // folder is not taken for a folder and is not walked.
            if (::fstatat(::dirfd(dir.get()), entry.name.constData(), &st, AT_SYMLINK_NOFOLLOW) !=
                0) {
                if (audio) {
                    ++listing.vanishedFiles;
                }
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                if (undecodable) {
                    leaveOutUndecodable(path, import::texts::kFolderNameNotUtf8);
                } else {
                    subfolders.push_back(path);
                }
                continue;
            }
            if (!audio) {
                continue;
            }
            if (undecodable) {
                if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
                    leaveOutUndecodable(path, import::texts::kFileNameNotUtf8);
                }
                continue;
            }
            // This second call follows the link and overwrites st, so the type and size used below
            // are those of the target. A link to a folder then fails the regular-file test.
            if (S_ISLNK(st.st_mode) &&
                ::fstatat(::dirfd(dir.get()), entry.name.constData(), &st, 0) != 0) {
                continue;  // a dangling link
            }
            if (S_ISREG(st.st_mode)) {
                listing.files.push_back(ListedFile{path, static_cast<qint64>(st.st_size)});
            }
        }
        return subfolders;
    }
};

}  // namespace

FolderListing AudioFileListing::list(const QString& folder, const CancelToken& cancel)
{
    const QString root = QDir::cleanPath(folder);
    Walk walk{root, QDir(root).dirName(), {}, {}};
    std::vector<QString> pending{root};
    bool isRoot = true;
    while (!pending.empty()) {
        if (cancel.isCancelled()) {
            walk.listing.cancelled = true;
            break;
        }
        const QString next = std::move(pending.back());
        pending.pop_back();
        std::vector<QString> subfolders = walk.readFolder(next, isRoot, cancel);
        isRoot = false;
        if (walk.listing.cancelled) {
            break;
        }
        // Pushed in reverse so that they are walked in name order.
        std::move(subfolders.rbegin(), subfolders.rend(), std::back_inserter(pending));
    }
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // listing would be copied.
    return std::move(walk.listing);
}

}  // namespace quelto::watch
