/*
 * Supplies the wording of the library table as shared constants, some ready to show and some
 * templates whose numbered slots are filled with QString::arg. Where the wording must agree with a
 * count, there is mostly a singular and a plural constant to choose between. The literals do not
 * pass through tr(), so Qt's translation files have no effect on them.
 */
#pragma once

#include <QString>

// Texts of the Library tab's table, strips, paging bar and count line.
namespace quelto::library::table_texts {

// --- the title cell ---
inline const QString kTooltipPermissionDenied = QStringLiteral(
    "QUELTO doesn't have permission to read this file. Check the file's permissions.");
inline const QString kTooltipUnreachable = QStringLiteral("Unreachable");
inline const QString kTooltipFailed = QStringLiteral("Failed");
inline const QString kTooltipPlayed = QStringLiteral("Played");
inline const QString kTooltipOwnWork = QStringLiteral("Your work");

// --- strips ---
inline const QString kNewFilesFound = QStringLiteral("New files have been found.");
inline const QString kSomeFilesMissing = QStringLiteral("Some files are missing.");
inline const QString kLater = QStringLiteral("Later");
inline const QString kImport = QStringLiteral("Import");
inline const QString kShow = QStringLiteral("Show");
inline const QString kRemove = QStringLiteral("Remove");
// The number is part of the text and there is no slot: QString::arg on it would change nothing and
// print a warning.
inline const QString kPermissionOne =
    QStringLiteral("QUELTO doesn't have permission to read 1 track.");
inline const QString kPermissionMany =
    QStringLiteral("QUELTO doesn't have permission to read %1 tracks.");
inline const QString kPermissionAdvice = QStringLiteral(
    "Check the files' permissions. Then retry.");
inline const QString kShowInFileManager = QStringLiteral("Show in File Manager");
// Here the noun is a slot too: X, 1 and "track" give: Drive "X" disconnected – 1 track
// unavailable. Chained arg calls also scan what was just inserted, so a volume named "%2" would
// take the count; the overload given all three strings at once replaces them in one pass.
inline const QString kDriveDisconnected =
    QStringLiteral("Drive \"%1\" disconnected \u2013 %2 %3 unavailable.");
inline const QString kDriveAdvice =
    QStringLiteral("Reconnect the volume to restore access, then retry analysis.");
inline const QString kShowTracks = QStringLiteral("Show Tracks");
inline const QString kShowAll = QStringLiteral("Show All");

// --- the no-match state ---
inline const QString kNoMatches = QStringLiteral("No tracks match the current filters.");
inline const QString kHiddenOne =
    QStringLiteral("1 track in your library is hidden by the active filters.");
// The verb changes with the count as well ("is", "are"), so a slot for the noun would not be
// enough.
inline const QString kHiddenMany =
    QStringLiteral("%1 tracks in your library are hidden by the active filters.");
inline const QString kClearAllFilters = QStringLiteral("Clear All Filters");

// --- paging and counts ---
inline const QString kShowRemaining = QStringLiteral("Show remaining %1");
inline const QString kLoadMore = QStringLiteral("Load %1 more");
inline const QString kShowAllCount = QStringLiteral("Show all (%1)");
inline const QString kOneTrack = QStringLiteral("1 track");
inline const QString kTracks = QStringLiteral("%1 tracks");
inline const QString kSomeOfTracks = QStringLiteral("%1 of %2 tracks");

// --- the drag ---
inline const QString kDragUnresolved =
    QStringLiteral("Could not resolve bookmark for drag of %1: %2");
inline const QString kDragBookmarkReadFailed =
    QStringLiteral("Could not read the bookmark for drag of %1: %2");

}  // namespace quelto::library::table_texts
