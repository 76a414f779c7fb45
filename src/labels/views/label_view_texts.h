#pragma once

#include <QString>

// Texts of the label views: the score ring and the label import sheet.
namespace quelto::labels::texts {

// Score ring, for assistive technology.
inline QString ringAccessibleName(int score) { return QStringLiteral("%1 percent match").arg(score); }
inline const QString kRingWithCurve = QStringLiteral("with reference curve");
inline const QString kRingWithoutCurve = QStringLiteral("no reference curve, limited dimensions");

// Label import sheet.
inline const QString kImportTitle = QStringLiteral("Import Labels from CSV");
inline const QString kImportCompleteTitle = QStringLiteral("Import Complete");
inline const QString kMapNameWarning = QStringLiteral("Map a column to Name to continue.");
inline const QString kColumnMappingHeading = QStringLiteral("Column Mapping");
inline const QString kPolicyHeading = QStringLiteral("When a label with the same name already exists");
inline const QString kUnnamedHeader = QStringLiteral("(unnamed)");
inline const QString kCellSeparator = QStringLiteral(" · ");
inline const QString kCancel = QStringLiteral("Cancel");
inline const QString kImporting = QStringLiteral("Importing…");
inline const QString kDone = QStringLiteral("Done");

inline const QString kPolicySkipTitle = QStringLiteral("Skip duplicates by name");
inline const QString kPolicyMergeTitle = QStringLiteral("Merge – fill empty fields only");
inline const QString kPolicyOverwriteTitle = QStringLiteral("Overwrite existing fields");
inline const QString kPolicySkipDescription =
    QStringLiteral("Leaves existing labels alone and only adds new ones.");
inline const QString kPolicyMergeDescription = QStringLiteral(
    "Fills in blank fields on existing labels without overwriting what you already have.");
inline const QString kPolicyOverwriteDescription = QStringLiteral(
    "Replaces fields on existing labels with values from the CSV. Blank CSV cells are ignored.");

// "1 row", "12 rows".
inline QString plural(qint64 count, const QString& noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}
// "12 rows detected."
inline QString rowsDetected(qint64 count) { return plural(count, QStringLiteral("row")) + QStringLiteral(" detected."); }
// "Import 12 Labels", "Import 1 Label".
inline QString importButton(qint64 count) { return QStringLiteral("Import ") + plural(count, QStringLiteral("Label")); }
// "Preview (first 8 rows)": the word stays plural.
inline QString previewHeading(qint64 shown)
{
    return QStringLiteral("Preview (first %1 rows)").arg(shown);
}
// "Imported 12, updated 3, skipped 1."
inline QString importSummary(qint64 imported, qint64 updated, qint64 skipped)
{
    return QStringLiteral("Imported %1, updated %2, skipped %3.").arg(imported).arg(updated).arg(skipped);
}
// "1 row failed – see details below."
inline QString rowsFailed(qint64 count)
{
    return plural(count, QStringLiteral("row")) + QStringLiteral(" failed – see details below.");
}
// "2 rows had cells left out – see details below.": rows written without the cells that did
// not parse.
inline QString rowsWithCellsLeftOut(qint64 count)
{
    return plural(count, QStringLiteral("row")) + QStringLiteral(" had cells left out – see details below.");
}
// "1 error", "2 errors".
inline QString errorCount(qint64 count) { return plural(count, QStringLiteral("error")); }

}  // namespace quelto::labels::texts
