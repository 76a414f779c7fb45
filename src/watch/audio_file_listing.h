#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "import/import_session_store.h"
#include "platform/cancel_token.h"

namespace quelto::watch {

// One audio file met in a folder, with its size at the time it was met.
struct ListedFile {
    QString path;  // absolute and clean: it is its own path key
    qint64 size = 0;

    bool operator==(const ListedFile&) const = default;
};

// What one walk of a folder found.
struct FolderListing {
    std::vector<ListedFile> files;
    // Folders that could not be read, the top one included: what they hold is unknown, not gone.
    QStringList unreadableFolders;
    // Audio files and folders whose names are not UTF-8: no path of ours opens them, so they are
    // left out, each with the reason an import gives (and one log line).
    QList<import::ImportFailure> undecodableNames;
    int vanishedFiles = 0;   // files gone between reading their folder and looking at them
    bool cancelled = false;  // the walk stopped early; `files` is a part
};

// Walks a folder tree for audio files. Dot entries are skipped (so are their contents);
// symbolic links to folders are not followed, a folder reached twice (a bind mount of its own
// parent) is walked once, symbolic links to regular files are taken; only regular files whose
// extension, lower-cased, is in import::audioFileExtensions() are kept. Within a folder, files
// come in name order, then its subfolders in name order. An unreadable subfolder is skipped
// with one log line. The token is checked between entries, so a cancelled walk stops at its
// next entry.
class AudioFileListing {
public:
    // An unreadable or vanished top folder gives no files and is listed as unreadable.
    static FolderListing list(const QString& folder, const CancelToken& cancel = {});
};

}  // namespace quelto::watch
