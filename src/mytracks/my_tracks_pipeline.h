#pragma once

#include <optional>
#include <vector>

#include <QHash>
#include <QString>
#include <QStringList>

#include "library/library_filter_options.h"
#include "library/track_filter.h"
#include "mytracks/my_tracks_state.h"
#include "storage/track_record.h"

// The rows of the My Tracks tab: the library's own-work tracks, searched, narrowed by the
// facets and the playlist scope, and ordered. The per-track filter keys are worked out once
// per change of the tracks, the sorted order once per change of the tracks or of the sort; a
// keystroke only walks that order. Text keys compare by the code points of their canonical
// (NFC) forms, so capitals sort before small letters ("Zeta" before "alpha").
namespace quelto::mytracks {

// Whether a track with these keys passes every set facet.
bool facetsMatch(const MyTracksFacets& facets, const storage::Track& track,
                 const library::TrackFilterKeys& keys);

class MyTracksPipeline {
public:
    // `tracks` is the live library list in library order; it must outlive the pipeline, and
    // every change of it must be followed by tracksChanged() before the next read.
    explicit MyTracksPipeline(const std::vector<storage::Track>& tracks);

    // Drops the keys, the order and the options; they are rebuilt on the next read.
    void tracksChanged();
    // The track at `row` of the list was replaced in place (same id, same row): only its keys
    // are made again; the order and the options are rebuilt on the next read.
    void trackReplaced(int row);

    // The own-work tracks, in library order.
    int ownWorkCount() const;
    bool hasOwnWork() const { return ownWorkCount() > 0; }

    // The displayed track ids in display order (all of them, not only the row limit).
    QStringList displayedIds(const MyTracksState& state,
                             const QHash<QString, QStringList>& playlistTrackMap) const;

    // The values the facet menus offer, from all own tracks whatever the facets.
    const library::LibraryFilterOptions& options() const;

private:
    struct OwnTrack {
        int row;  // in the library list
        library::TrackFilterKeys keys;
    };
    void ensureKeys() const;
    const std::vector<int>& sortedOrder(const library::TrackSortOrder& order) const;

    const std::vector<storage::Track>& m_tracks;
    mutable std::optional<std::vector<OwnTrack>> m_own;
    mutable QHash<int, int> m_ownIndexOfRow;  // list row -> index in m_own
    mutable std::optional<library::TrackSortOrder> m_sortedBy;
    mutable std::vector<int> m_sorted;  // indexes into m_own
    mutable std::optional<library::LibraryFilterOptions> m_options;
};

}  // namespace quelto::mytracks
