/*
 * Turns the track list into the ids to show: own-work tracks, put in order, then narrowed by
 * search, facets and playlist. Filter keys, sort keys, the sorted order and the filter options are
 * made on first read and cached. The sorted order holds indexes into the own tracks, and each of
 * those holds its row in the track list. After a change to the list its owner must report either
 * the one replaced row or a general change, or reads go on using old keys. Reads fill the caches
 * without a lock, so they must not run on several threads at once.
 */
#include "mytracks/my_tracks_pipeline.h"

#include <algorithm>
#include <limits>

#include <QSet>

#include "library/library_filter_state.h"
#include "platform/values.h"

namespace quelto::mytracks {

using library::SortDirection;
using library::SortKeyKind;
using storage::Track;

// Every facet that is set must hold; one that is not set lets each track through.
bool facetsMatch(const MyTracksFacets& f, const Track& track, const library::TrackFilterKeys& keys)
{
    // Ignores case by comparing folded text, while genre and artist below must match exactly. A
    // track without a label fails.
    if (f.label && !(keys.labelLower && *keys.labelLower == foldCase(*f.label))) {
        return false;
    }
    if (f.key && keys.keyRoot != f.key) {
        return false;
    }
    if (f.camelot && keys.camelot != f.camelot) {
        return false;
    }
    // Both sides are optional: a track without a year differs from any year asked for.
    if (f.year && track.year != f.year) {
        return false;
    }
    if (f.bpmBucket && keys.bpmLow != f.bpmBucket->low) {
        return false;
    }
    if (f.lufsBucket && !library::lufsBucketContains(*f.lufsBucket, track.lufsIntegrated)) {
        return false;
    }
    if (f.durationBucket &&
        !library::durationBucketContains(*f.durationBucket, track.durationSeconds)) {
        return false;
    }
    // A lower bound, not an exact match: with 4, tracks rated 4 and 5 pass and 3 fails.
    if (f.minRating && track.starRating < *f.minRating) {
        return false;
    }
    if (f.played && !library::playedFilterMatches(*f.played, track.playCount)) {
        return false;
    }
    if (f.fileType && keys.fileType != *f.fileType) {
        return false;
    }
    if (f.mixType && track.mixType != f.mixType) {
        return false;
    }
    if (f.genre && keys.genreTrimmed != *f.genre) {
        return false;
    }
    if (f.artist && !keys.artistNames.contains(*f.artist)) {
        return false;
    }
    return true;
}

MyTracksPipeline::MyTracksPipeline(const std::vector<Track>& tracks) : m_tracks(tracks) {}

// Only drops the caches; the next read rebuilds what it needs. m_ownIndexOfRow may stay behind, as
// it is read only while m_own is set and ensureKeys clears it first.
void MyTracksPipeline::tracksChanged()
{
    m_own.reset();
    m_sortedBy.reset();
    m_sortColumns.clear();
    m_sorted.clear();
    m_moved.clear();
    m_options.reset();
}

// To be called once the new track is in its row. It patches the keys in place where it can and
// falls back to tracksChanged where it can't.
void MyTracksPipeline::trackReplaced(int row)
{
    m_options.reset();
    if (!m_own) {
        return;
    }
    if (row < 0 || row >= static_cast<int>(m_tracks.size())) {
        tracksChanged();
        return;
    }
    const Track& track = m_tracks[static_cast<size_t>(row)];
    const auto found = m_ownIndexOfRow.constFind(row);
    // Compares membership before the change with the flag now. A track that joins or leaves shifts
    // the indexes which the sort columns and the order are built on, so these can't be patched.
    if ((found != m_ownIndexOfRow.constEnd()) != track.isOwnWork) {
        tracksChanged();  // the track joined or left the own tracks
        return;
    }
    if (found == m_ownIndexOfRow.constEnd()) {
        return;  // not an own track before or after
    }
    const int index = found.value();
    (*m_own)[static_cast<size_t>(index)].keys = library::TrackFilterKeys::of(track);
    if (m_sortedBy) {
        // The order keeps its other tracks; this one finds its place on the next read.
        for (SortColumn& column : m_sortColumns) {
            setSortKey(column, static_cast<size_t>(index), track);
        }
        // The same index may be added more than once; sortedOrder sorts that out.
        m_moved.push_back(index);
        // Repeats count too: with 3 own tracks, the fourth change without a read in between gives
        // up the order, which keeps the list from growing without end.
        if (m_moved.size() > m_own->size()) {
            m_sortedBy.reset();  // read rarely (a playlist in its own order): sort afresh later
            m_moved.clear();
        }
    }
}

// Writes into the one vector that belongs to the column's kind, which must already have its full
// size.
void MyTracksPipeline::setSortKey(SortColumn& column, size_t index, const Track& track)
{
    switch (column.kind) {
    case SortKeyKind::Text:
        // Composed and decomposed forms of a letter differ in code points; normalizing makes them
        // equal for the raw comparison.
        column.texts[index] =
            library::sortText(track, column.key).normalized(QString::NormalizationForm_C);
        break;
    case SortKeyKind::Integer:
        column.integers[index] = library::sortInteger(track, column.key);
        break;
    case SortKeyKind::Real:
        column.reals[index] = library::sortReal(track, column.key);
        break;
    }
}

// Takes indexes into m_own, not rows. The first column whose keys differ decides.
bool MyTracksPipeline::sortsBefore(int a, int b) const
{
    const auto ia = static_cast<size_t>(a);
    const auto ib = static_cast<size_t>(b);
    for (const SortColumn& column : m_sortColumns) {
        int c = 0;
        switch (column.kind) {
        case SortKeyKind::Text:
            c = library::compareRawCodePoints(column.texts[ia], column.texts[ib]);
            break;
        case SortKeyKind::Integer:
            // Compared, not subtracted, so values far apart can't overflow.
            c = column.integers[ia] < column.integers[ib]
                    ? -1
                    : (column.integers[ia] > column.integers[ib] ? 1 : 0);
            break;
        case SortKeyKind::Real:
            // sortReal gives NaN as minus infinity, so the order is total.
            c = column.reals[ia] < column.reals[ib] ? -1
                                                    : (column.reals[ia] > column.reals[ib] ? 1 : 0);
            break;
        }
        if (c != 0) {
            // Reverse flips this column only. For 120 and 128, c is -1, so a reversed column
            // answers false and 128 comes first; the final tie on the index is never flipped.
            return column.reverse ? c > 0 : c < 0;
        }
    }
    // Equal keys keep the library order, as a stable sort would.
    return a < b;
}

void MyTracksPipeline::ensureKeys() const
{
    if (m_own) {
        return;
    }
    m_own.emplace();
    m_ownIndexOfRow.clear();
    library::TrackKeyPool pool;
    // Walking the rows in order makes a lower m_own index mean an earlier row, which the tie-break
    // in sortsBefore depends on.
    for (int row = 0; row < static_cast<int>(m_tracks.size()); ++row) {
        const Track& track = m_tracks[static_cast<size_t>(row)];
        if (track.isOwnWork) {
            // The size before the push is the index the track is about to get.
            m_ownIndexOfRow.insert(row, static_cast<int>(m_own->size()));
            m_own->push_back({row, library::TrackFilterKeys::of(track, &pool)});
        }
    }
}

int MyTracksPipeline::ownWorkCount() const
{
    ensureKeys();
    return static_cast<int>(m_own->size());
}

// Returns the cached vector itself; a later call with another order or with changed tracks
// rewrites it.
const std::vector<int>& MyTracksPipeline::sortedOrder(const library::TrackSortOrder& order) const
{
    ensureKeys();
    const auto before = [this](int a, int b) { return sortsBefore(a, b); };
    if (m_sortedBy && *m_sortedBy == order) {
        if (!m_moved.empty()) {
            // Changed tracks leave the order, are sorted among themselves and merged back in:
            // the same result as sorting everything again, for a fraction of the work.
            std::vector<char> moved(m_own->size(), 0);
            for (int index : m_moved) {
                moved[static_cast<size_t>(index)] = 1;
            }
            std::vector<int> changed;
            changed.reserve(m_moved.size());
            // Reading the flags back lists each changed index once. With m_sorted {2, 0, 3, 1} and
            // m_moved {3, 3}, changed is {3} and kept becomes {2, 0, 1}.
            for (size_t index = 0; index < moved.size(); ++index) {
                if (moved[index]) {
                    changed.push_back(static_cast<int>(index));
                }
            }
            std::stable_sort(changed.begin(), changed.end(), before);
            // These keep their relative order because their keys have not changed. They need a
            // vector of their own, since std::merge must not write over its input.
            std::vector<int> kept;
            kept.reserve(m_sorted.size());
            for (int index : m_sorted) {
                if (!moved[static_cast<size_t>(index)]) {
                    kept.push_back(index);
                }
            }
            m_sorted.resize(kept.size() + changed.size());
            std::merge(kept.begin(), kept.end(), changed.begin(), changed.end(), m_sorted.begin(),
                       before);
            m_moved.clear();
        }
        return m_sorted;
    }
    const size_t count = m_own->size();
    // One column of keys per comparator, made once per sort and patched per changed track.
    m_sortColumns.clear();
    m_sortColumns.reserve(order.size());
    for (const library::TrackComparator& comparator : order) {
        // Only the vector for the column's kind is given a size; the other two stay empty.
        SortColumn column{library::sortKeyKind(comparator.key), comparator.key,
                          comparator.direction == SortDirection::Reverse, {}, {}, {}};
        switch (column.kind) {
        case SortKeyKind::Text: column.texts.resize(count); break;
        case SortKeyKind::Integer: column.integers.resize(count); break;
        case SortKeyKind::Real: column.reals.resize(count); break;
        }
        for (size_t i = 0; i < count; ++i) {
            setSortKey(column, i, m_tracks[static_cast<size_t>((*m_own)[i].row)]);
        }
        m_sortColumns.push_back(std::move(column));
    }
    // Starts from library order. An empty sort order makes no columns and leaves it that way.
    m_sorted.resize(count);
    for (size_t i = 0; i < count; ++i) {
        m_sorted[i] = static_cast<int>(i);
    }
    std::stable_sort(m_sorted.begin(), m_sorted.end(), before);
    // The columns were just read from the current tracks, so earlier changes are already in them.
    m_moved.clear();
    m_sortedBy = order;
    return m_sorted;
}

// Walks the own tracks in the order wanted and keeps those that pass the filters; a playlist in
// its own order is sorted after the filtering.
QStringList MyTracksPipeline::displayedIds(const MyTracksState& state,
                                           const QHash<QString, QStringList>& playlistTrackMap) const
{
    ensureKeys();
    const QStringList* playlist = nullptr;
    if (state.selectedPlaylist.isUserPlaylist()) {
        const auto found = playlistTrackMap.constFind(state.selectedPlaylist.playlistId());
        if (found == playlistTrackMap.constEnd()) {
            return {};  // a playlist without an entry keeps no track
        }
        playlist = &found.value();
    }
    // Without a user playlist the flag has no effect and the sort order applies.
    const bool byPosition = playlist && state.sortByPosition;
    QHash<QString, qint64> positions;
    if (playlist) {
        positions = library::playlistPositions(*playlist);
    }
    const library::SearchQuery query(state.debouncedSearchQuery);
    const bool anyFacet = state.facets != MyTracksFacets{};

    std::vector<int> kept;  // indexes into m_own, in the order walked
    // Adds the index if the track passes the search, the facets and the playlist; a test that is
    // not in use is skipped.
    const auto consider = [&](int index) {
        const OwnTrack& own = (*m_own)[static_cast<size_t>(index)];
        const Track& track = m_tracks[static_cast<size_t>(own.row)];
        if (!query.isEmpty() && !query.matches(track, own.keys)) {
            return;
        }
        if (anyFacet && !facetsMatch(state.facets, track, own.keys)) {
            return;
        }
        if (playlist && !positions.contains(track.id.value)) {
            return;
        }
        kept.push_back(index);
    };
    // This path does not read sortedOrder, so changed tracks pile up in m_moved until a read that
    // does.
    if (byPosition) {
        for (int i = 0; i < static_cast<int>(m_own->size()); ++i) {
            consider(i);
        }
        std::vector<std::pair<qint64, int>> byIndex;
        byIndex.reserve(kept.size());
        for (int index : kept) {
            const Track& track = m_tracks[static_cast<size_t>((*m_own)[static_cast<size_t>(index)].row)];
            byIndex.emplace_back(positions.value(track.id.value, std::numeric_limits<qint64>::max()),
                                 index);
        }
        // Index 0 at position 7 and index 1 at position 2 give the pairs (7, 0) and (2, 1); sorted
        // by position, kept becomes {1, 0}.
        std::stable_sort(byIndex.begin(), byIndex.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t i = 0; i < kept.size(); ++i) {
            kept[i] = byIndex[i].second;
        }
    } else {
        for (int index : sortedOrder(state.sortOrder)) {
            consider(index);
        }
    }
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(kept.size()));
    for (int index : kept) {
        ids.append(m_tracks[static_cast<size_t>((*m_own)[static_cast<size_t>(index)].row)].id.value);
    }
    return ids;
}

// Gathers the values of all own tracks, whatever filters are active, and keeps the result until a
// track changes.
const library::LibraryFilterOptions& MyTracksPipeline::options() const
{
    if (!m_options) {
        ensureKeys();
        // From the filter keys already made: no copy of the tracks, no text split again.
        library::FilterOptionSets sets;
        QSet<QString> rawLabels;  // trimmed once per distinct text below
        for (const OwnTrack& own : *m_own) {
            const Track& track = m_tracks[static_cast<size_t>(own.row)];
            if (track.label) {
                rawLabels.insert(*track.label);
            }
            // Empty texts are left out here and below, so they never become an option.
            if (!own.keys.genreTrimmed.isEmpty()) {
                sets.genres.insert(own.keys.genreTrimmed);
            }
            for (const QString& name : own.keys.artistNames) {
                sets.artists.insert(name);
            }
            if (track.year) {
                sets.years.insert(*track.year);
            }
            if (own.keys.bpmLow) {
                sets.bpmLows.insert(*own.keys.bpmLow);
            }
            if (!own.keys.fileType.isEmpty()) {
                sets.fileTypes.insert(own.keys.fileType);
            }
            if (track.mixType) {
                sets.mixTypes.insert(*track.mixType);
            }
        }
        // Texts that differ only in outer spaces, such as "Abc" and " Abc", are trimmed one by one
        // and end as one label in the set.
        for (const QString& raw : rawLabels) {
            if (QString label = library::trimmedText(raw); !label.isEmpty()) {
                sets.labels.insert(label);
            }
        }
        m_options = library::orderedFilterOptions(sets);
    }
    return *m_options;
}

}  // namespace quelto::mytracks
