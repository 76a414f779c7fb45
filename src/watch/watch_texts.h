#pragma once

#include <QStringView>

// Texts of the watched folders: messages shown to the user, the stored failure reason, the
// settings key read here and the stages of their log lines.
namespace quelto::watch::texts {

// Refusals of a folder that overlaps a watched one.
inline constexpr QStringView kAlreadyWatched = u"This folder is already watched.";
inline constexpr QStringView kAlreadyWatchedInside = u"This folder is already watched (inside %1).";
inline constexpr QStringView kContainsWatched =
    u"This folder already contains a watched folder (%1).";

// Stored as a track's analysis failure reason when its file is gone.
inline constexpr QStringView kFileMissingReason = u"File missing from the watched folder.";

// Scan summaries.
inline constexpr QStringView kOneFileMissing = u"1 file missing";
inline constexpr QStringView kFilesMissing = u"%1 files missing";
inline constexpr QStringView kOneNewFile = u"1 new file";
inline constexpr QStringView kNewFiles = u"%1 new files";
inline constexpr QStringView kFromFolder = u" from %1.";
inline constexpr QStringView kFromFolders = u" from %1 folders.";
inline constexpr QStringView kInFolder = u" in %1.";
inline constexpr QStringView kInFolders = u" in %1 folders.";
inline constexpr QStringView kFullStop = u".";

// The last-scan label.
inline constexpr QStringView kNotScannedYet = u"Not scanned yet";
inline constexpr QStringView kToday = u"Today %1";

// Settings key.
inline constexpr QStringView kWatchOnImportKey = u"quelto.watchedFolders.watchOnImport";

// Log lines on the imports logger ("<stage>: <error>").
inline constexpr QStringView kStageFoldersRead = u"watched_folders_read";
inline constexpr QStringView kStageIndexRead = u"watched_folder_index_read";
inline constexpr QStringView kStageReanalyze = u"watched_folder_reanalyze";
inline constexpr QStringView kStageRelink = u"watched_folder_relink";
inline constexpr QStringView kStageMissing = u"watched_folder_missing";
inline constexpr QStringView kStageList = u"watched_folder_list";
inline constexpr QStringView kStageCheck = u"watched_folder_check";

}  // namespace quelto::watch::texts
