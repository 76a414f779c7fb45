/*
 * Defines the visible wording and the export tags as inline constants, so the sources that include
 * it share one object for each text. Those with %1 are templates, to be filled with arg() before
 * they are shown. Singular and plural forms are separate constants, and the caller picks one by
 * the count.
 */
#pragma once

#include <QString>

// Texts of the A&R Tracker tab and the submission inspector.
namespace quelto::submissions::texts {

inline const QString kChipAll = QStringLiteral("All");
inline const QString kExport = QStringLiteral("Export");
inline const QString kExportAllHelp = QStringLiteral("Export all submissions as CSV");
inline const QString kExportVisibleHelp = QStringLiteral("Export the submissions you see as CSV");
// runExport() sends this tag with an empty id list when no status filter is set; the filtered tag
// goes with the ids of the visible rows.
inline const QString kExportTagAll = QStringLiteral("submissions");
inline const QString kExportTagFiltered = QStringLiteral("submissions-filtered");
// The pieces are joined with nothing between them, so the space that ends the first one must stay.
inline const QString kEmptyStore = QStringLiteral(
    "No submissions yet.\nMark a track as your own work, then right-click it and choose Add "
    "Submission to Label.");
inline const QString kOneSubmission = QStringLiteral("1 submission");
// Used for every count but 1, so an empty table reads "0 submissions".
inline const QString kSubmissionsCount = QStringLiteral("%1 submissions");

inline const QString kDeleteOne = QStringLiteral("Delete Submission");
inline const QString kDeleteMany = QStringLiteral("Delete %1 Submissions");
inline const QString kConfirmDeleteOne = QStringLiteral("Delete this submission?");
inline const QString kConfirmDeleteMany = QStringLiteral("Delete %1 submissions?");
inline const QString kConfirmDeleteMessage = QStringLiteral(
    "This permanently removes the submission record from the tracker. The track itself is not "
    "affected.");
inline const QString kDelete = QStringLiteral("Delete");
inline const QString kCancel = QStringLiteral("Cancel");

// The inspector.
inline const QString kUnknownTrack = QStringLiteral("Unknown track");
inline const QString kUnknownLabel = QStringLiteral("Unknown label");
// The trailing space separates the arrow from the name put after it.
inline const QString kLabelArrow = QStringLiteral("\u2192 ");
inline const QString kStatus = QStringLiteral("Status");
inline const QString kDemoLink = QStringLiteral("Demo link");
inline const QString kOpenDemoLink = QStringLiteral("Open demo link in browser");
inline const QString kMilestoneSubmitted = QStringLiteral("Submitted");
inline const QString kMilestoneResponded = QStringLiteral("Responded");
inline const QString kMilestoneAccepted = QStringLiteral("Accepted");
inline const QString kMilestoneReleased = QStringLiteral("Released");
inline const QString kRejected = QStringLiteral("Rejected");
inline const QString kSetDate = QStringLiteral("Set date");
inline const QString kClear = QStringLiteral("Clear");
inline const QString kTheirReply = QStringLiteral("Their reply");
inline const QString kYourNotes = QStringLiteral("Your notes");
inline const QString kTrackHeading = QStringLiteral("Track");
inline const QString kLabelHeading = QStringLiteral("Label");
inline const QString kTrackNotFound = QStringLiteral("Track not found in library");
inline const QString kLabelNotFound = QStringLiteral("Label not found");
// No placeholder here, unlike kMatch: the value has to be appended after the space.
inline const QString kBpm = QStringLiteral("BPM: ");
inline const QString kKey = QStringLiteral("Key: ");
// arg() replaces just the %1, so 4 gives "Match: 4/5".
inline const QString kMatch = QStringLiteral("Match: %1/5");
inline const QString kDiscard = QStringLiteral("Discard");
inline const QString kSave = QStringLiteral("Save");
inline const QString kClose = QStringLiteral("Close");

}  // namespace quelto::submissions::texts
