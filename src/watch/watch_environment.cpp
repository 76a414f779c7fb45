/*
 * Connects WatchEnvironment to the real system and builds the resolver and the time text from
 * whichever functions the object holds, so a replaced `identify` or `now` takes effect there too.
 */
#include "watch/watch_environment.h"

#include <sys/stat.h>

#include <QFile>

#include "platform/values.h"
#include "watch/volume_path.h"

namespace quelto::watch {

FileKind fileKindOf(const QString& path)
{
    struct stat st {};
    // Each stat() failure reads as None, so a dangling link or a folder without search permission
    // looks like an absent file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return FileKind::None;
    }
    if (S_ISREG(st.st_mode)) {
        return FileKind::RegularFile;
    }
    return S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::Other;
}

WatchEnvironment WatchEnvironment::system()
{
    WatchEnvironment environment;
    environment.mounts = [] { return MountTable::readCurrent().value_or(MountTable()); };
    environment.identify = import::FileSystemAccess::system().identify;
    environment.listAudioFiles = &AudioFileListing::list;
    environment.fileKind = &fileKindOf;
    environment.contentHash = [](const QString& path) { return import::partialFileHash(path); };
    environment.probe = [](const QString& path) { return import::probeAudioFile(path); };
    environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    environment.homeTrash = VolumePath::defaultHomeTrash();
    return environment;
}

quelto::import::BookmarkResolver WatchEnvironment::resolver(const MountTable& snapshot) const
{
    // The lambda keeps its own copy of the snapshot, so the resolver can outlive the argument and
    // sees the same mounts at each lookup.
    return import::BookmarkResolver(
        import::FileSystemAccess{identify, [snapshot] { return snapshot; }});
}

QString WatchEnvironment::nowText() const { return isoTimestamp(now()); }

}  // namespace quelto::watch
