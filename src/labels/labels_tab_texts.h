/*
 * Holds the wording of the Labels tab and the keys its settings are stored under. Each constant is
 * inline, so the whole program shares one object however many sources include the header. Some
 * texts are fragments: a leading space means that a number goes in front, and %1 is a place for
 * QString::arg to fill. Display texts can be reworded on their own, but a changed key no longer
 * finds the value stored under the old one.
 */
#pragma once

#include <QString>

// Texts of the Labels tab that users see or that the settings store.
namespace quelto::labels::tab_texts {

// Toolbar.
inline const QString kSearchPlaceholder = QStringLiteral("Search labels…");
inline const QString kImport = QStringLiteral("Import");
inline const QString kImportHelp = QStringLiteral("Import labels from a CSV file");
inline const QString kExport = QStringLiteral("Export");
inline const QString kExportVisibleHelp = QStringLiteral("Export the labels you see as CSV");
inline const QString kExportAllHelp = QStringLiteral("Export all labels as CSV");
// The plus sign is part of the text, so a button that also shows a plus icon would show two.
inline const QString kNewLabel = QStringLiteral("+ New label");
// Lower-case and without spaces, unlike the button texts: this tag and the next tell an export of
// all labels from one of the filtered list.
inline const QString kExportTagAll = QStringLiteral("labels");
inline const QString kExportTagFiltered = QStringLiteral("labels-filtered");

// Import.
inline const QString kChooseCsvTitle = QStringLiteral("Choose a CSV file to import");
inline const QString kChooseCsvPrompt = QStringLiteral("Open");
inline const QString kReadFailedTitle = QStringLiteral("Couldn't read that file");
// A full sentence with its full stop, as message text; kReadFailedTitle above is a title and has
// none.
inline const QString kNoHeaderRow = QStringLiteral("The file has no header row.");
inline const QString kOk = QStringLiteral("OK");

// Columns.
inline const QString kColumnName = QStringLiteral("Name");
inline const QString kColumnGenres = QStringLiteral("Genres");
inline const QString kColumnArtists = QStringLiteral("Artists");
inline const QString kColumnTracks = QStringLiteral("Tracks");
// Same word as kType in the filter bar, but a constant of its own, so rewording the column leaves
// the filter alone. Rating is doubled in the same way.
inline const QString kColumnType = QStringLiteral("Type");
inline const QString kColumnAvgBpm = QStringLiteral("Avg BPM");
inline const QString kColumnBpmRange = QStringLiteral("BPM Range");
inline const QString kColumnAvgLufs = QStringLiteral("Avg LUFS");
inline const QString kColumnLufsRange = QStringLiteral("LUFS Range");
inline const QString kColumnAvgRms = QStringLiteral("Avg RMS");
inline const QString kColumnAvgCrest = QStringLiteral("Avg Crest");
inline const QString kColumnRating = QStringLiteral("Rating");
inline const QString kViewTracks = QStringLiteral("View Tracks");

// Filter bar.
inline const QString kGenre = QStringLiteral("Genre");
inline const QString kArtist = QStringLiteral("Artist");
inline const QString kBpm = QStringLiteral("BPM");
inline const QString kAllBpms = QStringLiteral("All BPMs");
inline const QString kLufs = QStringLiteral("LUFS");
inline const QString kAllLufs = QStringLiteral("All LUFS");
inline const QString kType = QStringLiteral("Type");
inline const QString kRating = QStringLiteral("Rating");
inline const QString kAllLabels = QStringLiteral("All Labels");
inline const QString kMoreFilters = QStringLiteral("More Filters");
inline const QString kClearAll = QStringLiteral("Clear All");

// More Filters menu and pills.
inline const QString kTracksInLibrary = QStringLiteral("Tracks in Library");
inline const QString kSubmissionStatus = QStringLiteral("Submission Status");
inline const QString kAny = QStringLiteral("Any");
inline const QString kSubmittedTo = QStringLiteral("Submitted To");
inline const QString kNotYetSubmitted = QStringLiteral("Not Yet Submitted");
inline const QString kHasEmail = QStringLiteral("Has Submission Email");
inline const QString kHasDemoUrl = QStringLiteral("Has Submission URL");
inline const QString kHasLocation = QStringLiteral("Has Location");
// Holds a single ampersand. Qt menu and button texts read one as the mark of a shortcut letter and
// need it doubled to show it, so escape it at such a place and not here, where plain text would
// then show two.
inline const QString kHasArName = QStringLiteral("Has A&R Name");

// Row menu.
inline const QString kViewTracksInLibrary = QStringLiteral("View Tracks in Library");
inline const QString kCompareProfiles = QStringLiteral("Compare Frequency Profiles…");

// States and footer. The shortcut is written as Qt writes it here.
inline const QString kEmptyLibrary = QStringLiteral(
    "No labels yet.\nQUELTO adds labels automatically when you import tracks with a label tag. "
    "You can also press %1 to add a label, or press Import to add labels from a CSV.");
// For a list that has labels of which none pass the filters; kEmptyLibrary covers a library with
// no labels at all.
inline const QString kNoMatch = QStringLiteral("No labels match the current filters.");
// Complete with its number, because both noun and verb change for one label ("label is", not
// "labels are").
inline const QString kOneHidden =
    QStringLiteral("1 label in your list is hidden by the active filters.");
// Follows a count other than one: 3 gives "3 labels in your list are hidden by the active
// filters." Without the leading space the number would touch the word.
inline const QString kSomeHidden = QStringLiteral(" labels in your list are hidden by the active filters.");
inline const QString kClearAllFilters = QStringLiteral("Clear All Filters");
inline const QString kOneLabel = QStringLiteral("1 label");
// Follows the count in the same way, so 12 gives "12 labels"; one label takes kOneLabel whole.
inline const QString kLabelsSuffix = QStringLiteral(" labels");

// The en dash of a missing figure.
inline const QString kMissing = QStringLiteral("–");

// Stored settings.
inline const QString kColumnLayoutKey = QStringLiteral("quelto.labels.colLayout");
// Has no "quelto." prefix, unlike the other keys here. Adding one for uniformity would name a
// different entry.
inline const QString kPersistFilterStateKey = QStringLiteral("persistFilterState");
// Names no tab, so code that uses the same key in the same settings shares this width.
inline const QString kInspectorWidthKey = QStringLiteral("quelto.inspector.width");
inline const QString kFilterGenresKey = QStringLiteral("quelto.labels.filter.genres");
inline const QString kFilterBpmKey = QStringLiteral("quelto.labels.filter.bpmBucket");
inline const QString kFilterLufsKey = QStringLiteral("quelto.labels.filter.lufsBucket");
inline const QString kFilterTypesKey = QStringLiteral("quelto.labels.filter.types");
inline const QString kFilterArtistKey = QStringLiteral("quelto.labels.filter.artist");
inline const QString kFilterMinRatingKey = QStringLiteral("quelto.labels.filter.minRating");
inline const QString kFilterTrackCountKey = QStringLiteral("quelto.labels.filter.trackCount");
inline const QString kFilterStatusKey = QStringLiteral("quelto.labels.filter.submissionStatus");
inline const QString kFilterHasEmailKey = QStringLiteral("quelto.labels.filter.hasEmail");
// Keeps the word "demo" although the filter reads "Has Submission URL": the key is matched as
// text, so it need not follow the wording.
inline const QString kFilterHasDemoUrlKey = QStringLiteral("quelto.labels.filter.hasDemoURL");
inline const QString kFilterHasLocationKey = QStringLiteral("quelto.labels.filter.hasLocation");
// Spelled with a capital "AR", unlike the constant's own name; copy the string, not the
// identifier, when looking for the stored entry.
inline const QString kFilterHasArNameKey = QStringLiteral("quelto.labels.filter.hasARName");

}  // namespace quelto::labels::tab_texts
