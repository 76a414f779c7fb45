#pragma once

#include <QString>
#include <QStringView>

// Texts of the import run that users see or that logs carry, written as UTF-8.
namespace quelto::import::texts {

// The file name shown before a run has collected its files. The last character is U+2026.
inline const QString kScanning = QStringLiteral("Scanning…");

inline const QString kProbeTimedOut =
    QStringLiteral("Probe timed out after 15s (unresponsive volume or file)");

// The failure of every file when no library database is open.
inline const QString kLibraryNotOpen = QStringLiteral("The library database is not open.");

// Why an audio file, or a folder, whose name is not UTF-8 was not imported.
inline const QString kFileNameNotUtf8 = QStringLiteral(
    "The file name is not valid UTF-8, so the file cannot be opened. Rename it and import it "
    "again.");
inline const QString kFolderNameNotUtf8 = QStringLiteral(
    "The folder name is not valid UTF-8, so the files in it cannot be opened. Rename it and "
    "import it again.");

inline constexpr QStringView kLogCancelled = u"Import cancelled after %1 of %2 files";
inline constexpr QStringView kLogEnumerationError = u"Enumeration error at %1: %2";
inline constexpr QStringView kLogResurrected =
    u"Resurrected soft-deleted track %1 on re-import (%2)";
inline constexpr QStringView kLogUpdatedInPlace =
    u"Updated track %1 in place. The file at the same path changed (%2)";
inline constexpr QStringView kLogArtworkWriteFailed = u"Artwork write failed for %1: %2";

}  // namespace quelto::import::texts
