#include "import/audio_file_collector.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

#include "platform/logger.h"
#include "import/import_texts.h"
#include "import/storage_classification.h"
#include "platform/posix_error.h"

namespace quelto::import {
namespace {

void take(const QString& file, const QString& root, const MountTable& mounts, CollectedFiles& into)
{
    if (classifyCloudStorage(file, mounts) == CloudStorageKind::Local) {
        into.candidates.push_back({file, root});
    } else {
        into.cloudHosted << file;
    }
}

void logEnumerationError(const QString& path, const QString& reason)
{
    Logger::imports().error(texts::kLogEnumerationError.toString().arg(path, reason));
}

// The entries of the open folder whose names do not come back from a QString as they were:
// QDir lists them under a name that opens nothing. Audio files and folders among them (dot
// ones aside, as the walk skips those) are recorded, in name order.
void recordUndecodableNames(DIR* dir, const QString& folder, CollectedFiles& into)
{
    QList<ImportFailure> found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.')) {
            continue;
        }
        const QString decoded = QFile::decodeName(name);
        if (QFile::encodeName(decoded) == name) {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        const QString path = QDir(folder).filePath(decoded);
        if (S_ISDIR(st.st_mode)) {
            found.append({path, texts::kFolderNameNotUtf8});
        } else if (S_ISREG(st.st_mode) && hasAudioFileExtension(decoded)) {
            found.append({path, texts::kFileNameNotUtf8});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const ImportFailure& a, const ImportFailure& b) { return a.path < b.path; });
    into.undecodableNames.append(found);
}

}  // namespace

const QSet<QString>& audioFileExtensions()
{
    static const QSet<QString> extensions = {
        QStringLiteral("mp3"),  QStringLiteral("wav"),  QStringLiteral("aif"),
        QStringLiteral("aiff"), QStringLiteral("flac"), QStringLiteral("m4a"),
    };
    return extensions;
}

bool hasAudioFileExtension(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1) {
        return false;  // no extension, or a name that only starts with a dot
    }
    return audioFileExtensions().contains(path.mid(dot + 1).toLower());
}

void collectAudioFiles(const QString& root, const MountTable& mounts, CollectedFiles& into,
                       const CancelToken& cancel)
{
    const QFileInfo rootInfo(root);
    if (!rootInfo.isDir()) {
        if (hasAudioFileExtension(root)) {
            take(root, root, mounts, into);
        }
        return;
    }

    // Folders still to walk, taken from the back; children are pushed in reverse name order so
    // that the walk visits them in name order, depth first.
    QStringList folders{rootInfo.absoluteFilePath()};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeLast();
        // opendir tells an unreadable folder from an empty one, which QDir does not.
        DIR* raw = ::opendir(QFile::encodeName(folder).constData());
        if (raw == nullptr) {
            logEnumerationError(folder, posixError(errno, folder).message);
            continue;
        }
        recordUndecodableNames(raw, folder, into);
        ::closedir(raw);
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
        QStringList subfolders;
        for (const QFileInfo& entry : entries) {
            if (cancel.isCancelled()) {
                return;
            }
            if (entry.isDir()) {
                subfolders << entry.absoluteFilePath();
                continue;
            }
            const QString path = entry.absoluteFilePath();
            if (hasAudioFileExtension(path) && entry.isFile()) {
                take(path, root, mounts, into);
            }
        }
        for (auto it = subfolders.crbegin(); it != subfolders.crend(); ++it) {
            folders << *it;
        }
    }
}

}  // namespace quelto::import
