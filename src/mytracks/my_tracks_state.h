#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QSet>
#include <QString>
#include <QStringList>

#include "library/filter_vocabulary.h"
#include "library/loudness_buckets.h"
#include "library/playlist_selection.h"
#include "library/track_sort.h"

// What the My Tracks list is narrowed to and how it is ordered: the search text, thirteen
// single-value facets, the playlist scope, the sort and the row limit. A plain value; the tab
// holds one and the list pipeline reads it.
namespace quelto::mytracks {

inline constexpr int kMyTracksPageSize = 500;

// The thirteen facets; none means the facet does not filter.
struct MyTracksFacets {
    std::optional<QString> label;   // compared folded (foldCase), untrimmed
    std::optional<QString> key;     // a pitch name ("A", "C#")
    std::optional<QString> camelot; // "1A" ... "12B"
    std::optional<qint64> year;
    std::optional<library::BpmBucket> bpmBucket;
    std::optional<library::LufsBucket> lufsBucket;
    std::optional<library::DurationBucket> durationBucket;
    std::optional<qint64> minRating;
    std::optional<library::PlayedFilter> played;
    std::optional<QString> fileType;  // upper-case extension
    std::optional<QString> mixType;
    std::optional<QString> genre;     // compared with the trimmed genre
    std::optional<QString> artist;    // one comma-list name of artist or remixers

    friend bool operator==(const MyTracksFacets&, const MyTracksFacets&) = default;
};

struct MyTracksState {
    library::TrackSortOrder sortOrder{library::TrackComparator{}};  // title ascending
    QString searchQuery;           // as typed
    QString debouncedSearchQuery;  // as it stood 0.2 s after the last keystroke
    MyTracksFacets facets;
    library::PlaylistSelection selectedPlaylist;
    bool sortByPosition = false;   // a user playlist in its stored order
    int tableRowLimit = kMyTracksPageSize;

    friend bool operator==(const MyTracksState&, const MyTracksState&) = default;
};

// True when the typed search text is not empty, any facet is set or a playlist is chosen.
bool hasActiveFilters(const MyTracksState& state);
// Empties the search (typed and settled), every facet and the scope, and resets the row limit;
// the sort stays, and leaving a playlist turns its position order off.
void clearAllFilters(MyTracksState& state);

// How many of the eight facets behind "More Filters" are set, and the menu's title.
int moreFiltersCount(const MyTracksFacets& facets);
QString moreFiltersTitle(const MyTracksFacets& facets);

// One text that changes whenever any facet changes.
QString filterStateSignature(const MyTracksFacets& facets);

// The change rules of the state, each resetting the row limit where the list changes.
// A new scope: a user playlist shows in position order, the others do not.
void applyScopeChange(MyTracksState& state, const library::PlaylistSelection& scope);
// A header click: the column's comparator goes first (reversed when it already led) and the
// position order ends.
void applySortChange(MyTracksState& state, const library::TrackSortOrder& order);
// The order after a click on a column header: that column first in the direction asked for,
// the earlier columns after it as tie-breakers.
library::TrackSortOrder orderAfterHeaderClick(const library::TrackSortOrder& current,
                                              const QString& columnId,
                                              library::SortDirection direction);
// The settled search text changed.
void applySettledSearch(MyTracksState& state, const QString& query);
// The facets changed.
void applyFacets(MyTracksState& state, const MyTracksFacets& facets);
// The playlists changed: a scope on a playlist that is gone falls back to all tracks. True
// when the state changed.
bool handlePlaylistsChange(MyTracksState& state, const QSet<QString>& playlistIds);

// One chip of the active-filter row: its symbol, its label and what removing it does.
struct FilterChip {
    QString symbol;
    QString label;
    std::function<void(MyTracksState&)> remove;
};
// The chips of the set facets and of a chosen playlist that still exists, in display order.
// `playlistName` gives a playlist's name by id, none when it is gone.
std::vector<FilterChip> activeFilterChips(
    const MyTracksState& state,
    const std::function<std::optional<QString>(const QString& id)>& playlistName);
// "120–124"; the upper bound saturates instead of overflowing.
QString bpmBucketLabel(const library::BpmBucket& bucket);
// "★★★+" for 3, "★★★★★" for 5.
QString minimumRatingLabel(qint64 stars);

// The export's file tag: "my-tracks-filtered" while anything narrows the list, else "my-tracks".
QString exportFileTag(const MyTracksState& state);

}  // namespace quelto::mytracks
