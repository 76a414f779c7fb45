#pragma once

#include <QString>

#include "mytracks/my_tracks_state.h"

namespace quelto {
class Preferences;
}

// Keeping the thirteen My Tracks facets across launches while "persistFilterState" is on. The
// search text, the scope, the sort and the row limit are never stored here.
namespace quelto::mytracks {

namespace keys {
inline const QString kLabel = QStringLiteral("quelto.mytracks.filter.label");
inline const QString kKey = QStringLiteral("quelto.mytracks.filter.key");
inline const QString kCamelot = QStringLiteral("quelto.mytracks.filter.camelot");
inline const QString kYear = QStringLiteral("quelto.mytracks.filter.year");
inline const QString kBpmBucketLow = QStringLiteral("quelto.mytracks.filter.bpmBucketLow");
inline const QString kLufsBucket = QStringLiteral("quelto.mytracks.filter.lufsBucket");
inline const QString kDurationBucket = QStringLiteral("quelto.mytracks.filter.durationBucket");
inline const QString kMinRating = QStringLiteral("quelto.mytracks.filter.minRating");
inline const QString kPlayed = QStringLiteral("quelto.mytracks.filter.played");
inline const QString kFileType = QStringLiteral("quelto.mytracks.filter.fileType");
inline const QString kMixType = QStringLiteral("quelto.mytracks.filter.mixType");
inline const QString kGenre = QStringLiteral("quelto.mytracks.filter.genre");
inline const QString kArtist = QStringLiteral("quelto.mytracks.filter.artist");
// Written by earlier versions; removed by the restore.
inline const QString kLegacyOwnWork = QStringLiteral("quelto.mytracks.filter.ownWork");
}  // namespace keys

// Writes all thirteen keys (absent facets removed) when the setting is on; else nothing.
void saveFacets(Preferences& preferences, const MyTracksFacets& facets);
// When the setting is on: reads the stored facets over `facets` (pitch names and Camelot codes
// outside their lists are dropped; the buckets and the play state keep their value when absent
// or unreadable) and removes the legacy key. Off: nothing changes.
void restoreFacets(Preferences& preferences, MyTracksFacets& facets);

}  // namespace quelto::mytracks
