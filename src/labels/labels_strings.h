#pragma once

#include <QString>

// Texts of the label subsystem that users see or that are stored.
namespace quelto::labels::strings {

// Titles of the built-in reference curves.
inline const QString kCurveElectronic = QStringLiteral("Electronic");
inline const QString kCurveHipHop = QStringLiteral("Hip-Hop");
inline const QString kCurvePopRock = QStringLiteral("Pop/Rock");
inline const QString kCurveAcoustic = QStringLiteral("Acoustic");
inline const QString kCurveOrchestral = QStringLiteral("Orchestral");
inline const QString kCurvePink = QStringLiteral("Pink Noise (reference)");

// Failures of the custom-curve store.
inline const QString kCurveEmptyName = QStringLiteral("Curve name cannot be empty.");
inline const QString kCurveInvalidSpectrum =
    QStringLiteral("Curve must have exactly 10 band values.");
inline const QString kCurveDuplicateName =
    QStringLiteral("A custom curve with this name already exists.");
inline const QString kCurveNotANumber = QStringLiteral("Curve values must be finite numbers.");
inline const QString kLabelGone = QStringLiteral("The label no longer exists.");
inline const QString kLibraryNotOpen = QStringLiteral("The library database is not open.");

// Display names of the label types.
inline const QString kTypeMajor = QStringLiteral("Major");
inline const QString kTypeMajorIndie = QStringLiteral("Major Indie");
inline const QString kTypeTrueIndie = QStringLiteral("True Indie");
inline const QString kTypeBoutique = QStringLiteral("Boutique");
inline const QString kTypeMicro = QStringLiteral("Micro");
inline const QString kTypeImprint = QStringLiteral("Imprint");
inline const QString kTypeArtistRun = QStringLiteral("Artist-Run");

// The contact status every label the app creates starts with.
inline const QString kSubmissionStatusPending = QStringLiteral("pending");

// Stages of the label store's failures, as logged and reported.
inline const QString kStageLoad = QStringLiteral("labels_load");
inline const QString kStageBackfill = QStringLiteral("label_backfill");
inline const QString kStageDelete = QStringLiteral("label_delete");
inline const QString kStageUpdate = QStringLiteral("label_update");
inline const QString kStageRating = QStringLiteral("label_rating");
inline const QString kStageCreate = QStringLiteral("label_create");

// The label CSV importer's failures.
inline const QString kCsvReadFailed = QStringLiteral("Couldn't read the CSV file: ");
inline const QString kCsvEmptyFile = QStringLiteral("The CSV file is empty.");
inline const QString kCsvMissingNameMapping =
    QStringLiteral("At least one column must be mapped to Name.");
// A cell the import left out, and why: "<column> \"<cell>\" was left out (<reason>)".
inline const QString kCsvCellLeftOut = QStringLiteral("%1 \"%2\" was left out (%3)");
inline const QString kCsvNotWholeNumber = QStringLiteral("not a whole number");
inline const QString kCsvNotLabelType = QStringLiteral("not a label type");

// Display names of the CSV columns a label field takes.
inline const QString kColumnIgnore = QStringLiteral("–");
inline const QString kColumnName = QStringLiteral("Name");
inline const QString kColumnGenres = QStringLiteral("Genres");
inline const QString kColumnTempoLow = QStringLiteral("Tempo Low");
inline const QString kColumnTempoHigh = QStringLiteral("Tempo High");
inline const QString kColumnLocation = QStringLiteral("Location");
inline const QString kColumnWebsiteURL = QStringLiteral("Website URL");
inline const QString kColumnOwner = QStringLiteral("Owner");
inline const QString kColumnArName = QStringLiteral("A&R Name");
inline const QString kColumnSubmissionEmail = QStringLiteral("Submission Email");
inline const QString kColumnSubmissionURL = QStringLiteral("Submission URL");
inline const QString kColumnType = QStringLiteral("Type");
inline const QString kColumnRating = QStringLiteral("Rating");
inline const QString kColumnNotes = QStringLiteral("Notes");

}  // namespace quelto::labels::strings
