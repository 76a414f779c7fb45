/*
 * Works out the wording and figures shown around a track table: paging buttons, count lines,
 * permission notices and the groups of tracks on disconnected volumes. The functions hold no
 * state; counts, row limit, tracks and mount table come in as arguments. A paging button carries
 * the row limit it leads to, which the caller applies. For volumes, tracks are first tallied by
 * root path, and the tallies are then checked against the mount table, so the same tallies can be
 * checked again with other mounts.
 */
#include "library/library_table_state.h"

#include <algorithm>

#include "library/library_table_texts.h"
#include "library/library_texts.h"

namespace quelto::library {

namespace t = table_texts;

std::vector<PagingButton> pagingButtons(int displayedCount, int rowLimit)
{
    const int remaining = displayedCount - rowLimit;
    if (remaining <= 0) {
        return {};
    }
    if (remaining <= kTablePageSize) {
        return {{t::kShowRemaining.arg(remaining), kAllRowsLimit}};
    }
    // The sum stays below displayedCount, because more than a page remains here.
    return {{t::kLoadMore.arg(kTablePageSize), rowLimit + kTablePageSize},
            {t::kShowAllCount.arg(displayedCount), kAllRowsLimit}};
}

QString trackCountText(const std::optional<QString>& statusOverride, bool hasActiveFilters,
                       int displayedCount, int libraryCount)
{
    if (statusOverride) {
        return *statusOverride;
    }
    if (hasActiveFilters) {
        return t::kSomeOfTracks.arg(displayedCount).arg(libraryCount);
    }
    return libraryCount == 1 ? t::kOneTrack : t::kTracks.arg(libraryCount);
}

// Grows the limit just enough to show a zero-based position with some rows after it, and never
// shrinks it. With limit 5 and 10 displayed, position 4 keeps 5, while position 9 gives 10, since
// the end of the list caps it. A negative position, meaning not displayed, changes nothing.
int rowLimitForPosition(int position, int rowLimit, int displayedCount)
{
    if (position < 0 || position < rowLimit) {
        return rowLimit;
    }
    return std::min(position + kTablePageSize, displayedCount);
}

bool isPermissionDenied(const storage::Track& track)
{
    // The stored reason text is the only mark of this state, so rewording the constant would stop
    // tracks saved with the old text from matching.
    return track.analysisFailureReason == texts::kReasonPermissionDenied;
}

int permissionDeniedCount(const std::vector<const storage::Track*>& tracks)
{
    return static_cast<int>(std::count_if(tracks.begin(), tracks.end(),
                                          [](const storage::Track* t) { return isPermissionDenied(*t); }));
}

QString permissionDeniedText(int count)
{
    return count == 1 ? t::kPermissionOne : t::kPermissionMany.arg(count);
}

QString driveDisconnectedText(const QString& volumeName, int trackCount)
{
    // One arg() call: a volume named "Set %1" must not take the count's place.
    return t::kDriveDisconnected.arg(volumeName, QString::number(trackCount),
                                     trackCount == 1 ? QStringLiteral("track")
                                                     : QStringLiteral("tracks"));
}

QString hiddenByFiltersText(int libraryCount)
{
    return libraryCount == 1 ? t::kHiddenOne : t::kHiddenMany.arg(libraryCount);
}

VolumeTallies volumeTallies(const std::vector<const storage::Track*>& tracks,
                            const MountTable& mounts, const QString& userName)
{
    VolumeTallies volumes;
    for (watch::UnreachableGroup& group : watch::VolumePath::unreachableGroups(tracks, mounts, userName)) {
        // The key is copied before the group is moved from, as the move may empty rootPath.
        const QString root = group.rootPath;
        volumes.insert(root, std::move(group));
    }
    return volumes;
}

std::vector<watch::UnreachableGroup> disconnectedVolumeGroups(const VolumeTallies& volumes,
                                                              const MountTable& mounts)
{
    std::vector<watch::UnreachableGroup> groups;
    for (const watch::UnreachableGroup& group : volumes) {
        // A tally that has dropped to zero tracks is passed over even while its volume is
        // unmounted.
        if (group.trackCount > 0 && !watch::VolumePath::isMounted(group.rootPath, mounts)) {
            groups.push_back(group);
        }
    }
    watch::VolumePath::sortGroups(groups);
    return groups;
}

std::vector<watch::UnreachableGroup> disconnectedVolumeGroups(
    const std::vector<const storage::Track*>& tracks, const MountTable& mounts,
    const QString& userName)
{
    return disconnectedVolumeGroups(volumeTallies(tracks, mounts, userName), mounts);
}

bool isNarrowedToVolume(const std::optional<QString>& volumeFilter, const QString& volumeName)
{
    // Without a filter this is false; otherwise the whole name must match, ignoring case.
    return volumeFilter && volumeFilter->compare(volumeName, Qt::CaseInsensitive) == 0;
}

}  // namespace quelto::library
