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
    // The track at `row` of the list was replaced in place (same id, same row): only its filter
    // and sort keys are made again, and the next read moves it to its new place in the order;
    // the options are rebuilt on the next read.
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
    // The sort keys of one comparator, one entry per own track.
    struct SortColumn {
        library::SortKeyKind kind;
        library::TrackSortKey key;
        bool reverse;
        std::vector<QString> texts;
        std::vector<qint64> integers;
        std::vector<double> reals;
    };
    void ensureKeys() const;
    const std::vector<int>& sortedOrder(const library::TrackSortOrder& order) const;
    static void setSortKey(SortColumn& column, size_t index, const storage::Track& track);
    // Whether own track `a` goes before `b`: the columns in turn, then the library order.
    bool sortsBefore(int a, int b) const;

    const std::vector<storage::Track>& m_tracks;
    mutable std::optional<std::vector<OwnTrack>> m_own;
    mutable QHash<int, int> m_ownIndexOfRow;  // list row -> index in m_own
    mutable std::optional<library::TrackSortOrder> m_sortedBy;
    mutable std::vector<SortColumn> m_sortColumns;  // the keys of m_sortedBy
    mutable std::vector<int> m_sorted;              // indexes into m_own
    mutable std::vector<int> m_moved;  // own tracks whose keys changed since the last sort
    mutable std::optional<library::LibraryFilterOptions> m_options;
};

}  // namespace quelto::mytracks
