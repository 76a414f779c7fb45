/*
 * Holds the user-visible texts of the My Tracks tab as inline constants, one object per text
 * across the program, with a helper that picks the singular or plural notice.
 */
#pragma once

#include <QString>

namespace quelto::mytracks::texts {

inline const QString kNoOwnTracks = QStringLiteral(
    "No tracks marked as yours yet.\nMark a track as your own work from the track's Inspector, or "
    "set your artist name in Settings \u2192 Artist Profile so future imports auto-detect.");
inline const QString kNoMatches = QStringLiteral("No tracks match the current filters.");
inline const QString kHiddenOne =
    QStringLiteral("1 track in My Tracks is hidden by the active filters.");
// Needs its %1 filled in by hiddenByFilters() before it is shown.
inline const QString kHiddenMany =
    QStringLiteral("%1 tracks in My Tracks are hidden by the active filters.");
inline const QString kClearAllFilters = QStringLiteral("Clear All Filters");
inline const QString kClearAll = QStringLiteral("Clear All");
inline const QString kSearchPlaceholder = QStringLiteral("Search tracks\u2026");
inline const QString kExport = QStringLiteral("Export");
inline const QString kExportHelp = QStringLiteral("Export the tracks you see as CSV");

// The notice's line under "No tracks match the current filters.".
inline QString hiddenByFilters(int ownCount)
{
    // Every count but 1 takes the plural, 0 included. arg() returns a new string, so the shared
    // pattern stays intact.
    return ownCount == 1 ? kHiddenOne : kHiddenMany.arg(ownCount);
}

}  // namespace quelto::mytracks::texts
