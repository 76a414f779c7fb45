/*
 * Holds constants only: stage names in snake case, complete sentences for display, and log
 * templates with numbered places. Each is an inline const, so all source files that include the
 * header share one object.
 */
#pragma once

#include <QString>

// Texts and log stages of imports, watched-folder rescans and file reachability.
namespace quelto::library::texts {

inline const QString kStageWatchedFolderAdd = QStringLiteral("watched_folder_add");
inline const QString kStageWatchedFolderRemove = QStringLiteral("watched_folder_remove");
inline const QString kStageWatchedFoldersList = QStringLiteral("watched_folders_list");
inline const QString kStageVolumeMountRecover = QStringLiteral("volume_mount_recover");
inline const QString kStageRelinkTrack = QStringLiteral("relink_track");

inline const QString kCouldNotWatchFolder = QStringLiteral("Couldn't watch this folder.");
// Ends in a colon, so the folders concerned have to follow it.
inline const QString kCannotScanFolders =
    QStringLiteral("Can't scan these folders. Check that the drive or folder exists:");

inline const QString kRelinkNotAudio = QStringLiteral("Choose an audio file.");
inline const QString kRelinkUnreadable = QStringLiteral("Couldn't read that file.");
inline const QString kRelinkDuplicate = QStringLiteral("This file is already in the library.");
inline const QString kRelinkTrackGone = QStringLiteral("This track is no longer in the library.");
inline const QString kRelinkWriteFailed = QStringLiteral("Couldn't update this track.");

// %1 takes the track.
inline const QString kLogFlippedUnreachable =
    QStringLiteral("Flipped completed track %1 to unreachable via playback / drag failure");
// %1 takes the volume and %2 the number of recovered tracks; a reworded text must keep both
// markers with these meanings.
inline const QString kLogVolumeReconnected =
    QStringLiteral("Volume %1 reconnected; recovered %2 unreachable track(s)");

}  // namespace quelto::library::texts
