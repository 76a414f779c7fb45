/*
 * Holds the rules by which a scan sorts tracks into moved, missing and outside the watched
 * folders, and words the results for display. Paths are compared as cleaned text: functions with
 * "key" parameters expect pathKey results, while those that take paths convert them first.
 * isInside is the shared containment test behind the move, missing and overlap decisions, so a
 * change to it shifts them all.
 */
#include "watch/watch_folder_logic.h"

#include <QDir>
#include <QHash>
#include <QLocale>

#include "platform/preferences.h"
#include "platform/values.h"
#include "watch/watch_texts.h"

namespace quelto::watch::WatchFolderLogic {

namespace {

// `one` is used as it stands, while `many` takes the count, also for 0. The folder part ends the
// sentence: three files from two folders fill `many` with 3 and `inMany` with 2, without naming
// the folders.
QString summary(qsizetype count, QStringView one, QStringView many, const QStringList& names,
                QStringView inOne, QStringView inMany)
{
    QString text = count == 1 ? one.toString() : many.toString().arg(count);
    if (names.isEmpty()) {
        text += texts::kFullStop;
    } else if (names.size() == 1) {
        text += inOne.toString().arg(names.front());
    } else {
        text += inMany.toString().arg(names.size());
    }
    return text;
}

}  // namespace

// "/a/./b//c/" becomes "/a/b/c". Links are not resolved, so two links to one file keep different
// keys.
QString pathKey(const QString& path) { return QDir::cleanPath(path); }

// A folder is inside itself, and an empty folder key holds nothing. For folder "/music", the key
// "/music2/a.mp3" passes the prefix test but has '2' at position 6, so it is outside.
bool isInside(const QString& key, const QString& folderKey)
{
    if (folderKey.isEmpty() || !key.startsWith(folderKey)) {
        return false;
    }
    if (key.size() == folderKey.size()) {
        return true;
    }
    // Only the root folder's key ends with its separator.
    return folderKey.endsWith(QLatin1Char('/')) || key.at(folderKey.size()) == QLatin1Char('/');
}

bool isInsideAny(const QString& key, const QStringList& folderKeys)
{
    for (const QString& folder : folderKeys) {
        if (isInside(key, folder)) {
            return true;
        }
    }
    return false;
}

QString folderName(const QString& path)
{
    // Cleaning drops a trailing slash, which would otherwise make the last section empty.
    const QString clean = pathKey(path);
    if (clean == QLatin1String("/")) {
        return clean;
    }
    return clean.section(QLatin1Char('/'), -1);
}

// The first fitting match in the caller's order wins. A match whose key was seen still has its
// file in place, so the new file is a copy and not a move. If no match fits, the content is still
// known, which keeps it apart from a file with no match at all.
MoveSource moveSource(const std::vector<HashMatch>& matches, const QStringList& folderKeys,
                      const QSet<QString>& seenKeys)
{
    if (matches.empty()) {
        return MoveSource::noMatch();
    }
    for (const HashMatch& match : matches) {
        if (!match.deleted && isInsideAny(match.pathKey, folderKeys) &&
            !seenKeys.contains(match.pathKey)) {
            return MoveSource::relink(match.id);
        }
    }
    return MoveSource::knownContent();
}

// A key absent from `seenKeys` is taken as a missing file, so the caller must leave out folders
// whose walk was cancelled or incomplete, or their unread files would be listed here.
std::vector<TrackId> missingTrackIDs(const std::vector<LibraryFile>& files,
                                     const QStringList& folderKeys, const QSet<QString>& seenKeys)
{
    std::vector<TrackId> ids;
    for (const LibraryFile& file : files) {
        if (!file.deleted && !seenKeys.contains(file.pathKey) &&
            isInsideAny(file.pathKey, folderKeys)) {
            ids.push_back(file.id);
        }
    }
    return ids;
}

// With no folders given, the tracks of all files not marked deleted are returned.
std::vector<TrackId> trackIDsOutsideFolders(const std::vector<LibraryFile>& files,
                                            const QStringList& folderKeys)
{
    std::vector<TrackId> ids;
    for (const LibraryFile& file : files) {
        if (!file.deleted && !isInsideAny(file.pathKey, folderKeys)) {
            ids.push_back(file.id);
        }
    }
    return ids;
}

// Names come in the order their folders are first hit, and files outside the folders add none.
// "/a/Music" and "/b/Music" share one entry, since only the last name is compared.
QStringList folderNames(const QStringList& filePaths, const QStringList& folderPaths)
{
    QStringList folderKeys;
    folderKeys.reserve(folderPaths.size());
    for (const QString& folder : folderPaths) {
        folderKeys.append(pathKey(folder));
    }
    QStringList names;
    for (const QString& file : filePaths) {
        const QString key = pathKey(file);
        for (const QString& folderKey : folderKeys) {
            if (isInside(key, folderKey)) {
                const QString name = folderName(folderKey);
                if (!names.contains(name)) {
                    names.append(name);
                }
                // With nested folders, a file counts for the first one in the list that holds it.
                break;
            }
        }
    }
    return names;
}

QString missingSummary(qsizetype count, const QStringList& folderNames)
{
    return summary(count, texts::kOneFileMissing, texts::kFilesMissing, folderNames,
                   texts::kFromFolder, texts::kFromFolders);
}

QString newFilesSummary(qsizetype count, const QStringList& folderNames)
{
    return summary(count, texts::kOneNewFile, texts::kNewFiles, folderNames, texts::kInFolder,
                   texts::kInFolders);
}

QString lastScanLabel(const std::optional<QString>& lastScannedAt, const QDateTime& now,
                      const QTimeZone& zone)
{
    const std::optional<QDateTime> scanned =
        lastScannedAt ? parseIsoTimestamp(*lastScannedAt) : std::nullopt;
    // A timestamp that cannot be parsed is shown like one that was never stored.
    if (!scanned) {
        return texts::kNotScannedYet.toString();
    }
    const QDateTime local = scanned->toTimeZone(zone);
    // The C locale keeps month names and digits the same whatever the user's language.
    const QLocale posix = QLocale::c();
    const QString time = posix.toString(local.time(), QStringLiteral("HH:mm"));
    // Both moments are moved to `zone` before their dates are compared: 23:30 UTC is already 01:30
    // the next day at UTC+2.
    if (local.date() == now.toTimeZone(zone).date()) {
        return texts::kToday.toString().arg(time);
    }
    return posix.toString(local.date(), QStringLiteral("d MMM yyyy")) + QLatin1Char(' ') + time;
}

bool watchOnImport(const Preferences& preferences)
{
    const QString key = texts::kWatchOnImportKey.toString();
    // An absent setting counts as on, so only a stored false value turns it off.
    return !preferences.contains(key) || preferences.value(key).toBool();
}

// The first stored folder that overlaps decides the message. With "/music" stored, adding
// "/music/jazz" reports being inside "music"; the other way round it reports containing "jazz".
std::optional<QString> overlapMessage(const QString& path, const QStringList& storedPaths)
{
    const QString key = pathKey(path);
    for (const QString& stored : storedPaths) {
        const QString storedKey = pathKey(stored);
        // Equality has to come first, because isInside is also true for equal keys.
        if (key == storedKey) {
            return texts::kAlreadyWatched.toString();
        }
        if (isInside(key, storedKey)) {
            return texts::kAlreadyWatchedInside.toString().arg(folderName(storedKey));
        }
        if (isInside(storedKey, key)) {
            return texts::kContainsWatched.toString().arg(folderName(storedKey));
        }
    }
    return std::nullopt;
}

}  // namespace quelto::watch::WatchFolderLogic
