/*
 * Turns what stat() and fstat() report into values that compare field by field. Both lookups share
 * one conversion, so a version taken from a descriptor equals one taken from a path while both
 * name the same unchanged file.
 */
#include "import/file_version.h"

#include <sys/stat.h>

#include <QFile>

namespace quelto::import {

FileIdentity fileIdentityOf(const struct stat& st)
{
    FileIdentity identity;
    identity.device = static_cast<quint64>(st.st_dev);
    identity.inode = static_cast<quint64>(st.st_ino);
    identity.size = static_cast<qint64>(st.st_size);
    identity.mtimeSeconds = static_cast<qint64>(st.st_mtim.tv_sec);
    identity.mtimeNanoseconds = static_cast<qint64>(st.st_mtim.tv_nsec);
    return identity;
}

FileVersion fileVersionOf(const struct stat& st)
{
    return FileVersion{fileIdentityOf(st), static_cast<qint64>(st.st_ctim.tv_sec),
                       static_cast<qint64>(st.st_ctim.tv_nsec)};
}

std::optional<FileVersion> fileVersionOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    return fileVersionOf(st);
}

// Describes whatever the path names now: after a rename over it, a descriptor opened earlier still
// reports the old file.
std::optional<FileVersion> fileVersionAt(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return std::nullopt;
    }
    return fileVersionOf(st);
}

}  // namespace quelto::import
