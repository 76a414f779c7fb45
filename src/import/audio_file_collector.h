#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

#include "import/import_session_store.h"
#include "platform/cancel_token.h"
#include "platform/mount_table.h"

namespace quelto::import {

// "mp3", "wav", "aif", "aiff", "flac", "m4a": the files an import, a relink and a watched-folder
// scan consider. Built once.
const QSet<QString>& audioFileExtensions();
// Whether the path's extension, lower-cased, is in audioFileExtensions() ("song.MP3" is).
bool hasAudioFileExtension(const QString& path);

// One file to import and the root (the file or folder the user chose) it was found under.
struct ImportCandidate {
    QString filePath;
    QString rootPath;

    bool operator==(const ImportCandidate&) const = default;
};

// What the collection of one or more roots found.
struct CollectedFiles {
    std::vector<ImportCandidate> candidates;
    QStringList cloudHosted;  // audio files in cloud-storage folders: never imported
    // Audio files, and folders, whose names are not UTF-8 (a name from an old disk in Latin-1,
    // say): no path QUELTO can hold opens them. Each is shown as its name decodes, with the
    // replacement character for what does not, and the reason.
    QList<ImportFailure> undecodableNames;
};

// Adds the audio files under `root` to `into`. A folder is walked at every depth in name order:
// dot files are skipped and dot folders not entered, symbolic links are not followed (nor
// taken), only regular files are taken, and a folder that cannot be read is logged and
// skipped. A root that is a file stands for itself. Files whose extension is not an audio one
// are passed over without a record; audio files in cloud-storage places go to cloudHosted.
// Audio files and folders (not dot ones) whose names are not UTF-8 go to undecodableNames.
// Stops between entries once `cancel` fires, keeping what it collected.
void collectAudioFiles(const QString& root, const MountTable& mounts, CollectedFiles& into,
                       const CancelToken& cancel = {});

}  // namespace quelto::import
