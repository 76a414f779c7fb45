#pragma once

#include <QString>

// Texts of the submission store: the stages its failures are logged under, and the texts
// that summaries store or show.
namespace quelto::submissions::texts {

inline const QString kStageLoad = QStringLiteral("submissions_load");
inline const QString kStageCreate = QStringLiteral("submission_create");
inline const QString kStageUpdate = QStringLiteral("submission_update");
inline const QString kStageDelete = QStringLiteral("submission_delete");

inline const QString kLibraryNotOpen = QStringLiteral("The library database is not open.");
inline const QString kNoLiveRow =
    QStringLiteral("No live submission has this id (it may have been deleted meanwhile).");

inline const QString kUnknownLabelSummary = QStringLiteral("Unknown Label");

}  // namespace quelto::submissions::texts

namespace quelto::submissions::texts {

// The tracker table's column titles and fill-ins.
inline const QString kColumnTrack = QStringLiteral("Track");
inline const QString kColumnLabel = QStringLiteral("Label");
inline const QString kColumnStatus = QStringLiteral("Status");
inline const QString kColumnSubmitted = QStringLiteral("Submitted");
inline const QString kColumnResponded = QStringLiteral("Responded");
inline const QString kColumnAccepted = QStringLiteral("Accepted");
inline const QString kColumnReleased = QStringLiteral("Released");
inline const QString kColumnCreated = QStringLiteral("Created");
inline const QString kMissing = QStringLiteral("\u2013");
inline const QString kUnknownArtist = QStringLiteral("Unknown Artist");
// The party popper after a release date.
inline const QString kReleasedMark = QStringLiteral("\U0001F389");

}  // namespace quelto::submissions::texts
