/*
 * Defines the fixed wording that library edits write to the log, as inline constants with a single
 * instance across the program. Stage names are complete as they stand, while some of the log texts
 * carry %1 and %2 places that the caller fills with QString::arg.
 */
#pragma once

#include <QString>

// Log texts and stages of the library edits (tags, playlists, Recently Deleted, track edits).
// Stages name the failing operation in the log and in crash reports: never reword them.
namespace quelto::library::texts {

// Each stage name differs from the others here, so a logged stage points to one operation; a new
// one must stay distinct.
inline const QString kStageTagAdd = QStringLiteral("tag_add");
inline const QString kStageTagDelete = QStringLiteral("tag_delete");
inline const QString kStageTagRemove = QStringLiteral("tag_remove");

inline const QString kStagePlaylistCreate = QStringLiteral("playlist_create");
inline const QString kStagePlaylistAddTracks = QStringLiteral("playlist_add_tracks");
inline const QString kStagePlaylistRename = QStringLiteral("playlist_rename");
inline const QString kStagePlaylistDelete = QStringLiteral("playlist_delete");

inline const QString kStageTrackSoftDelete = QStringLiteral("track_soft_delete");
inline const QString kStageTrackRestore = QStringLiteral("track_restore");
inline const QString kStageTrackEmptyTrash = QStringLiteral("track_empty_trash");

inline const QString kStageTrackUpdate = QStringLiteral("track_update");
inline const QString kStageStarRating = QStringLiteral("star_rating");
inline const QString kStageOwnWorkToggle = QStringLiteral("own_work_toggle");
inline const QString kStageAnalysisRetry = QStringLiteral("analysis_retry");
inline const QString kStageNotesLinksUpdate = QStringLiteral("notes_links_update");

inline const QString kStageBatchMetadataUpdate = QStringLiteral("batch_metadata_update");

inline const QString kStageArtworkUpdate = QStringLiteral("artwork_update");
inline const QString kStageArtworkClear = QStringLiteral("artwork_clear");

// "Artwork update rejected for <track id>: <reason>"
inline const QString kLogArtworkRejected = QStringLiteral("Artwork update rejected for %1: %2");
inline const QString kArtworkUnrecognised = QStringLiteral("unrecognised image data");
inline const QString kArtworkNotAFile = QStringLiteral("not a local file");
// The limit is only wording here; it must agree with the size check that reports it.
inline const QString kArtworkTooLarge = QStringLiteral("file larger than 50 MB");
// Fill this %1 first, then pass the finished text on as %2 of kLogArtworkRejected, for example
// "file could not be read (denied)".
inline const QString kArtworkUnreadable = QStringLiteral("file could not be read (%1)");

inline const QString kLogMovedToRecentlyDeleted = QStringLiteral("Moved %1 track(s) to Recently Deleted");
inline const QString kLogRestoredFromRecentlyDeleted = QStringLiteral("Restored %1 track(s) from Recently Deleted");
// Has no place for a count, unlike the two texts above; QString::arg on it would only log a
// warning.
inline const QString kLogEmptiedRecentlyDeleted = QStringLiteral("Emptied Recently Deleted");

}  // namespace quelto::library::texts
