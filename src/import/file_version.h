#pragma once

#include <optional>

#include <QString>

#include "import/bookmark_resolver.h"

struct stat;

namespace quelto::import {

// One version of a file as the system tells versions apart: its identity (device, inode, size
// and modification time) and its change time, to the nanosecond. A write moves the
// modification time, and every change of the file, a modification time set back by hand or a
// link made or removed included, moves the change time; no program can set that one.
struct FileVersion {
    FileIdentity identity;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;

    friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// The identity and the version of what stat() said of a file.
FileIdentity fileIdentityOf(const struct stat& st);
FileVersion fileVersionOf(const struct stat& st);

// The version of the file open as `fd`; none when the system cannot say.
std::optional<FileVersion> fileVersionOf(int fd);
// The version of the file at `path` (links followed); none when there is no file to look at.
std::optional<FileVersion> fileVersionAt(const QString& path);

}  // namespace quelto::import
