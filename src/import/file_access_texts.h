#pragma once

#include <QStringView>

// Texts of the file-access layer that users see or that logs carry, written once.
namespace quelto::import::texts {

// "Could not create bookmark for a.wav: <reason>"
inline constexpr QStringView kBookmarkCreationFailed = u"Could not create bookmark for %1: %2";
// The dash is U+2013 with one blank each side.
inline constexpr QStringView kBookmarkResolutionFailed = u"Could not resolve bookmark \u2013 %1";
inline constexpr QStringView kBookmarkFileMayHaveMoved =
    u"Could not resolve bookmark \u2013 file may have moved";
inline constexpr QStringView kBookmarkAccessDenied = u"Access denied to %1: %2";
inline constexpr QStringView kBookmarkUnreadable = u"The bookmark data cannot be read";

inline constexpr QStringView kLogRecoveredBookmark = u"Recovered bookmark from stored path for %1";
inline constexpr QStringView kLogStaleOneShot =
    u"Stale bookmark during one-shot staging; URL still usable";
inline constexpr QStringView kLogRefreshedBookmark = u"Refreshed bookmark for track %1";

}  // namespace quelto::import::texts
