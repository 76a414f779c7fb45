/*
 * Holds the wording that import_sheet.cpp selects for the sheet's title, figures and summary rows.
 * Texts kept as QString are used as they stand, while those kept as QStringView are first copied
 * with toString(). Some texts are only parts or patterns, so their spaces and numbered markers
 * matter to the code that completes them.
 */
#pragma once

#include <QString>
#include <QStringView>

// Texts of the import progress sheet, written as UTF-8. Every "…" is U+2026.
namespace quelto::import::texts {

inline const QString kSheetImporting = QStringLiteral("Importing…");
inline const QString kSheetComplete = QStringLiteral("Import Complete");
// Has no marker, because headerTitle returns it without calling arg() when the total is exactly 1.
inline constexpr QStringView kSheetImportingOne = u"Importing 1 file…";
inline constexpr QStringView kSheetImportingMany = u"Importing %1 files…";
// arg() fills the lowest-numbered marker first, so %1 takes the processed count and %2 the total,
// wherever they stand in the text.
inline constexpr QStringView kSheetProcessed = u"%1 of %2";
inline const QString kSheetCancel = QStringLiteral("Cancel");
inline const QString kSheetDone = QStringLiteral("Done");

inline const QString kRowImported = QStringLiteral("Imported");
inline const QString kRowDuplicates = QStringLiteral("Duplicates skipped");
inline const QString kRowRemote = QStringLiteral("Skipped (remote files)");
inline const QString kRowSamples = QStringLiteral("Skipped (likely samples)");
inline const QString kRowNotAudio = QStringLiteral("Skipped (not audio)");
inline const QString kRowFailed = QStringLiteral("Failed");

inline const QString kViewRemote = QStringLiteral("View remote files");
inline const QString kViewSamples = QStringLiteral("View likely samples");
inline const QString kViewSkipped = QStringLiteral("View skipped files");
inline const QString kViewFailures = QStringLiteral("View failures");

inline const QString kRemoteExplanation = QStringLiteral(
    "These files are stored on a remote server (Google Drive, Dropbox, OneDrive, Box, or "
    "iCloud). QUELTO works only with files saved on your computer. Save them locally first to "
    "import them.");
// The number of seconds goes between the two parts; the arrow is U+2192.
inline const QString kSamplesExplanationStart = QStringLiteral("These files are shorter than ");
// The leading space here and the trailing one in the first part set the number apart: 30 gives
// "shorter than 30 seconds and look like".
inline const QString kSamplesExplanationEnd = QStringLiteral(
    " seconds and look like samples, loops, or one-shots rather than full tracks. QUELTO is for "
    "tracking releases and demos. Change this in Settings → General, under Import.");

}  // namespace quelto::import::texts
