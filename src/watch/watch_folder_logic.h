#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include "storage/record_ids.h"

namespace quelto {
class Preferences;
}

namespace quelto::watch {

using storage::TrackId;

// One library track as the scan sees it.
struct LibraryFile {
    TrackId id;
    QString pathKey;
    bool deleted = false;      // in Recently Deleted
    bool unreachable = false;  // analysis status "unreachable"

    bool operator==(const LibraryFile&) const = default;
};

// The entry of the path index: the track stored at one path.
struct IndexedFile {
    TrackId id;
    std::optional<qint64> size;
    bool deleted = false;
    bool unreachable = false;

    bool operator==(const IndexedFile&) const = default;
};

// One library track with a given content hash.
struct HashMatch {
    TrackId id;
    QString pathKey;
    bool deleted = false;
    std::optional<qint64> size;  // the stored file size: equal content needs an equal size

    bool operator==(const HashMatch&) const = default;
};

// What a file found on disk, unknown by its path, is to the library.
struct MoveSource {
    enum class Kind {
        NoMatch,       // content new to the library
        KnownContent,  // the library holds this content already: nothing to do
        Relink,        // the file moved from trackId's path
    };
    Kind kind = Kind::NoMatch;
    TrackId trackId;  // Relink only

    static MoveSource noMatch() { return {Kind::NoMatch, {}}; }
    static MoveSource knownContent() { return {Kind::KnownContent, {}}; }
    static MoveSource relink(TrackId id) { return {Kind::Relink, std::move(id)}; }

    bool operator==(const MoveSource&) const = default;
};

// The rules of watched folders, apart from any file system or database access. Every
// comparison of paths uses path keys: the cleaned absolute path, compared exactly (Linux file
// systems are case-sensitive, so letter case is never folded). A path lies inside a folder when
// its key equals the folder's key or continues it after a "/". Symbolic links are not consulted.
namespace WatchFolderLogic {

// The key of a path: "." and ".." pieces, doubled and trailing slashes removed; case kept.
QString pathKey(const QString& path);

// True when `key` is `folderKey` or lies below it.
bool isInside(const QString& key, const QString& folderKey);
bool isInsideAny(const QString& key, const QStringList& folderKeys);

// The last piece of the cleaned path ("Promos" for "/home/x/Promos/"); "/" for the root.
QString folderName(const QString& path);

// Where a file with content matching `matches` (the library tracks of equal content hash, in
// row order) comes from: NoMatch without matches; KnownContent when every match is deleted, or
// no live match lies inside `folderKeys` while missing from `seenKeys`; else the first such
// match, whose file moved.
MoveSource moveSource(const std::vector<HashMatch>& matches, const QStringList& folderKeys,
                      const QSet<QString>& seenKeys);

// Live tracks inside the folders whose path was not seen, in file order; unreachable included.
std::vector<TrackId> missingTrackIDs(const std::vector<LibraryFile>& files,
                                     const QStringList& folderKeys, const QSet<QString>& seenKeys);

// Live tracks inside none of the folders, in file order (all live tracks without folders).
std::vector<TrackId> trackIDsOutsideFolders(const std::vector<LibraryFile>& files,
                                            const QStringList& folderKeys);

// The names of the folders (first containing folder, in folder order) that hold the files,
// each name once (case counted), in the order first met. Files in no folder add nothing.
QStringList folderNames(const QStringList& filePaths, const QStringList& folderPaths);

// "12 files missing from 3 folders.", "1 file missing from Stems.", "0 files missing."
QString missingSummary(qsizetype count, const QStringList& folderNames);
// "1 new file in Stems.", "4 new files in 2 folders.", "0 new files."
QString newFilesSummary(qsizetype count, const QStringList& folderNames);

// "Not scanned yet" without a readable ISO-8601 time; "Today 17:05" on the day of `now` in
// `zone`; else "3 Mar 2025 17:05".
QString lastScanLabel(const std::optional<QString>& lastScannedAt, const QDateTime& now,
                      const QTimeZone& zone = QTimeZone::systemTimeZone());

// Whether folders the user imports become watched folders: true unless the setting holds a
// value that reads as false.
bool watchOnImport(const Preferences& preferences);

// Why a folder at `path` may not be added beside the `storedPaths`, or nullopt when it may.
// The first stored folder that overlaps decides.
std::optional<QString> overlapMessage(const QString& path, const QStringList& storedPaths);

}  // namespace WatchFolderLogic

}  // namespace quelto::watch
