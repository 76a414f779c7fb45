/*
 * Pure functions over a MyTracksState that the caller owns; nothing is kept between calls. Changes
 * of scope, settled search and facets compare first and return early on an equal value, so the row
 * limit falls back to one page only when something differs. A sort change is stored without that
 * test and leaves the row limit alone. Scope and sort meet in sortByPosition: a new scope sets it
 * from its kind, and a sort change clears it.
 */
#include "mytracks/my_tracks_state.h"

#include <algorithm>
#include <limits>

namespace quelto::mytracks {

bool hasActiveFilters(const MyTracksState& state)
{
    // The typed text counts here, not the settled one, so this turns true with the first
    // keystroke, before the search has settled. Sort order and row limit play no part.
    return !state.searchQuery.isEmpty() || state.facets != MyTracksFacets{} ||
           !state.selectedPlaylist.isAllTracks();
}

void clearAllFilters(MyTracksState& state)
{
    state.searchQuery.clear();
    state.debouncedSearchQuery.clear();
    state.facets = MyTracksFacets{};
    applyScopeChange(state, library::PlaylistSelection::allTracks());
    // Needed although applyScopeChange() resets the limit too: that call returns early when the
    // scope is already all tracks.
    state.tableRowLimit = kMyTracksPageSize;
}

int moreFiltersCount(const MyTracksFacets& f)
{
    // Label, genre, key, minimum rating and artist are left out because the filter bar gives each
    // its own dropdown. With genre, year and played set, the result is 2.
    return int(f.camelot.has_value()) + int(f.year.has_value()) + int(f.bpmBucket.has_value()) +
           int(f.lufsBucket.has_value()) + int(f.durationBucket.has_value()) +
           int(f.fileType.has_value()) + int(f.mixType.has_value()) + int(f.played.has_value());
}

QString moreFiltersTitle(const MyTracksFacets& facets)
{
    const int count = moreFiltersCount(facets);
    return count == 0 ? QStringLiteral("More Filters")
                      : QStringLiteral("More Filters (%1)").arg(count);
}

QString filterStateSignature(const MyTracksFacets& f)
{
    // Texts may hold the separator; a length prefix keeps two different states apart.
    const auto text = [](const std::optional<QString>& value) {
        // The value goes in last, so a "%1" inside it is not taken for a placeholder. A set but
        // empty text gives "0:", which differs from the empty text of an unset facet.
        return value ? QStringLiteral("%1:%2").arg(value->size()).arg(*value) : QString();
    };
    // Unset facets still take their place between the separators, so the same text under another
    // facet gives another signature. With only the label "Dub" set, the result begins
    // "3:Dub---0--1".
    const QStringList parts{
        text(f.label),
        text(f.key),
        text(f.camelot),
        QString::number(f.year.value_or(0)),
        QString::number(f.bpmBucket ? f.bpmBucket->low : -1),
        f.lufsBucket ? library::rawValue(*f.lufsBucket) : QString(),
        f.durationBucket ? library::rawValue(*f.durationBucket) : QString(),
        QString::number(f.minRating.value_or(-1)),
        f.played ? library::rawValue(*f.played) : QString(),
        text(f.fileType),
        text(f.mixType),
        text(f.genre),
        text(f.artist),
    };
    return parts.join(QLatin1Char('-'));
}

void applyScopeChange(MyTracksState& state, const library::PlaylistSelection& scope)
{
    if (state.selectedPlaylist == scope) {
        return;  // choosing the same playlist again changes nothing
    }
    state.selectedPlaylist = scope;
    // sortOrder is not touched, so the column sort is still there once the position order ends.
    state.sortByPosition = scope.isUserPlaylist();
    state.tableRowLimit = kMyTracksPageSize;
}

void applySortChange(MyTracksState& state, const library::TrackSortOrder& order)
{
    // An empty order is replaced by the default comparator, so the stored order has at least one.
    state.sortOrder = order.empty() ? library::TrackSortOrder{library::TrackComparator{}} : order;
    state.sortByPosition = false;
}

library::TrackSortOrder orderAfterHeaderClick(const library::TrackSortOrder& current,
                                              const QString& columnId,
                                              library::SortDirection direction)
{
    library::TrackSortOrder order{library::trackSortComparator(columnId, direction)};
    for (const library::TrackComparator& earlier : current) {
        // The clicked column's earlier entry is dropped, so its key is not in the order twice: a
        // click on title turns artist, title into title, artist.
        if (earlier.key != order.front().key) {
            order.push_back(earlier);
        }
    }
    return order;
}

void applySettledSearch(MyTracksState& state, const QString& query)
{
    // Only the settled text is compared; the typed one is left to the caller. Text that settles
    // back to the same query keeps a row limit that has grown.
    if (state.debouncedSearchQuery == query) {
        return;
    }
    state.debouncedSearchQuery = query;
    state.tableRowLimit = kMyTracksPageSize;
}

void applyFacets(MyTracksState& state, const MyTracksFacets& facets)
{
    if (state.facets == facets) {
        return;
    }
    state.facets = facets;
    state.tableRowLimit = kMyTracksPageSize;
}

bool handlePlaylistsChange(MyTracksState& state, const QSet<QString>& playlistIds)
{
    // Only a user playlist can vanish from the id set; other scopes are left as they are.
    if (!state.selectedPlaylist.isUserPlaylist() ||
        playlistIds.contains(state.selectedPlaylist.playlistId())) {
        return false;
    }
    applyScopeChange(state, library::PlaylistSelection::allTracks());
    return true;
}

QString bpmBucketLabel(const library::BpmBucket& bucket)
{
    // The test subtracts from the maximum because adding 4 first could overflow, which is
    // undefined for signed integers.
    const qint64 high = bucket.low > std::numeric_limits<qint64>::max() - 4
                            ? std::numeric_limits<qint64>::max()
                            : bucket.low + 4;
    return QStringLiteral("%1\u2013%2").arg(bucket.low).arg(high);
}

QString minimumRatingLabel(qint64 stars)
{
    // The clamp bounds the number of stars drawn, while the plus sign depends on the unclamped
    // value: 0 gives "+" alone and 7 gives five stars with a plus.
    const QString row(static_cast<qsizetype>(std::clamp<qint64>(stars, 0, 5)), QChar(0x2605));
    return stars == 5 ? row : row + QLatin1Char('+');
}

std::vector<FilterChip> activeFilterChips(
    const MyTracksState& state,
    const std::function<std::optional<QString>(const QString& id)>& playlistName)
{
    const MyTracksFacets& f = state.facets;
    std::vector<FilterChip> chips;
    // The closure holds a pointer to a member, not a reference to this state, so it clears the
    // facet in whichever state it is given later.
    const auto add = [&chips](const char* symbol, const QString& label, auto member) {
        chips.push_back({QString::fromLatin1(symbol), label,
                         [member](MyTracksState& s) { (s.facets.*member).reset(); }});
    };
    using F = MyTracksFacets;
    if (f.label) add("tag.fill", *f.label, &F::label);
    if (f.genre) add("square.stack", *f.genre, &F::genre);
    if (f.key) add("music.note", *f.key, &F::key);
    if (f.camelot) add("music.note", *f.camelot, &F::camelot);
    if (f.year) add("calendar", QString::number(*f.year), &F::year);
    if (f.bpmBucket) add("metronome", bpmBucketLabel(*f.bpmBucket), &F::bpmBucket);
    if (f.lufsBucket) add("waveform.path", library::rawValue(*f.lufsBucket), &F::lufsBucket);
    if (f.durationBucket) add("clock", library::rawValue(*f.durationBucket), &F::durationBucket);
    if (f.minRating) add("star.fill", minimumRatingLabel(*f.minRating), &F::minRating);
    if (f.played) add("ear", library::rawValue(*f.played), &F::played);
    if (f.fileType) add("waveform", *f.fileType, &F::fileType);
    if (f.mixType) add("sparkles", *f.mixType, &F::mixType);
    if (f.artist) add("person", *f.artist, &F::artist);
    // Calling an empty std::function throws, so it is tested first. A playlist without a name gets
    // no chip, although hasActiveFilters() still counts its scope.
    if (state.selectedPlaylist.isUserPlaylist() && playlistName) {
        if (const std::optional<QString> name = playlistName(state.selectedPlaylist.playlistId())) {
            chips.push_back({QStringLiteral("music.note.list"), *name, [](MyTracksState& s) {
                                 // Going through the scope rule also ends the position order and
                                 // resets the row limit.
                                 applyScopeChange(s, library::PlaylistSelection::allTracks());
                             }});
        }
    }
    return chips;
}

QString exportFileTag(const MyTracksState& state)
{
    // A changed sort alone does not make the export count as filtered.
    return hasActiveFilters(state) ? QStringLiteral("my-tracks-filtered")
                                   : QStringLiteral("my-tracks");
}

}  // namespace quelto::mytracks
