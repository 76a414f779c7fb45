/*
 * Holds fixed interface strings and no logic. They are inline variables, so the source files that
 * include them share one object for each text. Some are used whole, while row_actions.cpp builds
 * others into longer titles, notes and tool tips. Characters outside ASCII are written as escapes,
 * so the texts do not depend on the encoding of the source file.
 */
#pragma once

#include <QString>

// Texts of the Library table's row menu and of the batch metadata edit sheet, as the user sees
// them.
namespace quelto::library::row_texts {

inline const QString kPlay = QStringLiteral("Play");
inline const QString kShowAllTracks = QStringLiteral("Show All Tracks");
inline const QString kAddToPlaylist = QStringLiteral("Add to Playlist");
inline const QString kNewPlaylist = QStringLiteral("New Playlist\u2026");
inline const QString kRating = QStringLiteral("Rating");
inline const QString kAddSubmission = QStringLiteral("Add Submission to Label");
inline const QString kMarkAsReference = QStringLiteral("Mark as Reference");
inline const QString kMarkAsOwnWork = QStringLiteral("Mark as My Own Work");
inline const QString kShowInFileManager = QStringLiteral("Show in File Manager");
// Also the stem of retryTitle, which appends the count: four tracks give "Retry Analysis (4
// tracks)".
inline const QString kRetryAnalysis = QStringLiteral("Retry Analysis");
inline const QString kCompareProfiles = QStringLiteral("Compare Frequency Profiles\u2026");
inline const QString kCreateCurve = QStringLiteral("Create Custom Reference Curve\u2026");
inline const QString kEditMetadata = QStringLiteral("Edit Metadata\u2026");
inline const QString kRestore = QStringLiteral("Restore");
inline const QString kRemoveFromLibrary = QStringLiteral("Remove from Library\u2026");
// An en dash, which ratingTitle returns for a rating of zero or below.
inline const QString kNoRating = QStringLiteral("\u2013");
// A single character rather than a string, so that ratingTitle can repeat it: a rating of 3 gives
// three stars.
inline const QChar kStar = QChar(0x2605);

// The note submissionMenu sets for a single live track when there are no labels at all.
inline const QString kNoLabelsYet =
    QStringLiteral("No labels yet \u2013 add some in the Labels tab to see potential matches.");
// The tool tip submissionMenu gives a ranked label whose score has no frequency part.
inline const QString kNoReferenceCurve =
    QStringLiteral("No reference curve yet \u2013 score from tempo, LUFS and genre only");

// --- the batch metadata edit sheet ---
inline const QString kSheetTitle = QStringLiteral("Edit Metadata");
inline const QString kKeep = QStringLiteral("Keep");
inline const QString kSet = QStringLiteral("Set");
inline const QString kClear = QStringLiteral("Clear");
inline const QString kLabel = QStringLiteral("Label");
inline const QString kGenre = QStringLiteral("Genre");
inline const QString kYear = QStringLiteral("Year");
inline const QString kMixType = QStringLiteral("Mix Type");
inline const QString kLabelPlaceholder = QStringLiteral("e.g. Acme Records");
inline const QString kGenrePlaceholder = QStringLiteral("e.g. Tech House");
inline const QString kYearPlaceholder = QStringLiteral("e.g. 2025");
inline const QString kTags = QStringLiteral("Tags");
inline const QString kTagsHelp =
    QStringLiteral("Add or remove tags across the selection. Existing per-track tags are preserved.");
inline const QString kAdd = QStringLiteral("Add");
inline const QString kRemove = QStringLiteral("Remove");
inline const QString kAddTagPlaceholder = QStringLiteral("Add tag\u2026");
inline const QString kRemoveTagPlaceholder = QStringLiteral("Remove tag\u2026");
inline const QString kNoChanges = QStringLiteral("No changes selected.");
inline const QString kCancel = QStringLiteral("Cancel");
inline const QString kApply = QStringLiteral("Apply\u2026");
inline const QString kUpdate = QStringLiteral("Update");
inline const QString kApplySelected = QStringLiteral("Apply the selected changes.");
// The leading space is deliberate: the text can be appended straight after another sentence, and
// trimming it would run the two together.
inline const QString kFilesUntouched = QStringLiteral(
    " This only updates your QUELTO library \u2013 your audio files on disk are never changed.");
// Gives the same sample year as kYearPlaceholder, so change the two together.
inline const QString kYearNotNumber = QStringLiteral("Year must be a number, e.g. 2025.");
inline const QString kNothingUpdated = QStringLiteral("No tracks were updated. See logs for details.");

}  // namespace quelto::library::row_texts
