#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>
#include <vector>

#include "platform/mount_table.h"
#include "storage/track_record.h"
#include "watch/volume_path.h"

// The rules around the library table that are plain arithmetic on its inputs: paging, the count
// line, the scroll request's row limit and what the strips above the table say.
namespace quelto::library {

inline constexpr int kTablePageSize = 500;
// The row limit once the user has chosen to see the whole list ("Show all", or "Show remaining"
// for the rest of it): every displayed track is a row, those listed after the click too, until
// a filter, search or scope change brings the limit back to a page. A limit of the count at
// the click would bring the paging bar back with each track that arrives (an analysis result),
// and the bar would push the table down under the pointer.
inline constexpr int kAllRowsLimit = std::numeric_limits<int>::max();

// One button of the paging bar and the row limit it sets.
struct PagingButton {
    QString title;
    int newLimit = 0;

    friend bool operator==(const PagingButton&, const PagingButton&) = default;
};
// None while every displayed track is a row; else "Show remaining R", or "Load 500 more" and
// "Show all (D)" when more than a page remains. "Show remaining" and "Show all" set
// kAllRowsLimit.
std::vector<PagingButton> pagingButtons(int displayedCount, int rowLimit);

// The count line: the status override as it is, else "1 track" / "N tracks", or with active
// filters "D of N tracks".
QString trackCountText(const std::optional<QString>& statusOverride, bool hasActiveFilters,
                       int displayedCount, int libraryCount);

// The row limit that makes position `position` of the displayed list a row: unchanged when
// it already is one (or the track is not displayed, -1), else enough for it and a page after.
int rowLimitForPosition(int position, int rowLimit, int displayedCount);

// A track whose failure reason is exactly "tcc_denied".
bool isPermissionDenied(const storage::Track& track);
// Those of the tracks.
int permissionDeniedCount(const std::vector<const storage::Track*>& tracks);
QString permissionDeniedText(int count);
// Drive "X" disconnected – 1 track unavailable.
QString driveDisconnectedText(const QString& volumeName, int trackCount);
QString hiddenByFiltersText(int libraryCount);

// The unreachable tracks of each external volume, by root: mounted or not.
using VolumeTallies = QHash<QString, watch::UnreachableGroup>;
VolumeTallies volumeTallies(const std::vector<const storage::Track*>& tracks,
                            const MountTable& mounts, const QString& userName);
// Those of the tallies whose drive is away (not mounted) and holds a track, by name.
std::vector<watch::UnreachableGroup> disconnectedVolumeGroups(const VolumeTallies& volumes,
                                                              const MountTable& mounts);
// The external drives that hold unreachable tracks and are not mounted, by name.
std::vector<watch::UnreachableGroup> disconnectedVolumeGroups(
    const std::vector<const storage::Track*>& tracks, const MountTable& mounts,
    const QString& userName = watch::VolumePath::currentUserName());

// Whether a strip's drive is the one the list is narrowed to (names without regard to case).
bool isNarrowedToVolume(const std::optional<QString>& volumeFilter, const QString& volumeName);

}  // namespace quelto::library
