#pragma once

#include <functional>
#include <optional>

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "library/filter_vocabulary.h"
#include "library/loudness_buckets.h"
#include "library/playlist_selection.h"

// What the Library list is narrowed to: the search text, the nineteen filters and the scope,
// with the operations that work on all of them at once. A plain value; the Library tab holds
// one, the browser engine computes the displayed list from it.
namespace quelto::library {

struct LibraryFilterState {
    // The search field's text, and the query the list uses once the field has settled.
    QString searchQuery;
    QString debouncedSearchQuery;

    QSet<QString> labelFilters;         // shared with the main window
    QSet<QString> activeTagFilter;      // tag ids; a track needs all
    QSet<QString> selectedKeys;         // key roots ("A", "C#")
    QSet<QString> selectedCamelotKeys;  // "1A" ... "12B"
    QSet<qint64> selectedYears;
    std::optional<BpmBucket> selectedBpmBucket;
    std::optional<LufsBucket> selectedLufsBucket;
    std::optional<DurationBucket> selectedDurationBucket;
    std::optional<qint64> selectedMinRating;
    std::optional<PlayedFilter> selectedPlayedFilter;
    std::optional<bool> selectedOwnWork;  // own work (true) or reference (false)
    QSet<QString> selectedFileTypes;      // upper-case extensions
    QSet<QString> selectedMixTypes;
    QSet<QString> selectedGenres;
    QSet<QString> artistFilters;  // shared with the main window
    std::optional<ActionFilter> selectedActionFilter;
    std::optional<QString> unreachableVolumeFilter;  // a volume name, compared ignoring case

    PlaylistSelection selectedPlaylist;
    // Order a user playlist by its stored positions instead of the sort order.
    bool sortByPosition = false;

    // Set by a watched-folder scan: only these tracks are listed (an empty set lists none).
    std::optional<QSet<QString>> addedScanIDs;
    std::optional<QSet<QString>> missingScanIDs;

    friend bool operator==(const LibraryFilterState&, const LibraryFilterState&) = default;
};

// The twelve key roots the Key filter offers: "A", "A#", "B", "C", ... "G#".
const QStringList& keyRootOptions();

// True when anything narrows the list: the search field's text (not the settled query), any
// filter, a scope other than all tracks, or a scan set (even an empty one).
bool hasActiveFilters(const LibraryFilterState& state);

// Resets every filter, the search text, the scope and the scan sets; the sort and the position
// order are left alone (the scope change handler sets the latter).
void clearAllFilters(LibraryFilterState& state);

// One text that changes whenever a persisted or scope-defining filter changes: 18 segments
// joined by "|". Not part of it: the search text, the scan sets and the sort.
QString filterStateSignature(const LibraryFilterState& state);

// The number of the eight filters of the "More Filters" menu that are active, and its title.
int moreFiltersCount(const LibraryFilterState& state);
QString moreFiltersTitle(const LibraryFilterState& state);

// The scope change rule: a user playlist is shown in position order, the others are not.
void applyScopeChange(LibraryFilterState& state, const PlaylistSelection& scope);

// The tag filter keeps only tags that still exist, by id. True when it changed.
bool pruneTagFilter(LibraryFilterState& state, const QSet<QString>& tagIds);

// The playlists changed: a scope on a playlist that is gone falls back to all tracks, position
// order off. True when the state changed.
bool handlePlaylistsChange(LibraryFilterState& state, const QSet<QString>& playlistIds);

// Which list a selection belongs to.
enum class TrackListKind { Live, Trash };
// The selection reduced to the ids `listed` keeps, each asked once: a removal from 50,000
// tracks costs the selection, not the list. None when nothing was dropped (nothing to write).
std::optional<QSet<QString>> keptSelection(const QSet<QString>& selection,
                                           const std::function<bool(const QString&)>& listed);
// A track list changed: the selection keeps the ids still in that list (`listed`), as
// keptSelection. The live list acts unless Recently Deleted is shown, the trash list only while
// it is.
std::optional<QSet<QString>> pruneSelection(const QSet<QString>& selection,
                                            const PlaylistSelection& scope, TrackListKind list,
                                            const std::function<bool(const QString&)>& listed);

// The notice asking to show the files a scan reported missing ("trackIDs": a list of ids). An
// empty, missing or mistyped list changes nothing; otherwise every filter is cleared and only
// those tracks are listed. True when the state changed.
bool applyShowMissingTracksNotice(LibraryFilterState& state, const QVariantMap& userInfo);

// The notice asking to show the files a scan added ("trackIDs": a list of ids). An empty,
// missing or mistyped list changes nothing; otherwise every filter is cleared and only those
// tracks are listed, under the "Added in this scan" pill. True when the state changed.
bool applyShowAddedTracksNotice(LibraryFilterState& state, const QVariantMap& userInfo);

// The notice applying a "needs action" filter ("filter": a raw value). A value that does not
// parse changes nothing; otherwise the dropdown filters are replaced by the action filter, and
// the search, tags, play state, volume, scan sets and scope stay. True when it applied.
bool applyActionFilterNotice(LibraryFilterState& state, const QVariantMap& userInfo);

// Texts sorted by the code points of their canonical (NFC) forms: the order of option lists,
// pills and the signature's sets.
QStringList sortedByCodePoints(QStringList texts);
QStringList sortedByCodePoints(const QSet<QString>& texts);
// Negative, zero or positive as `a` sorts before, with or after `b` by that order.
int compareCodePoints(const QString& a, const QString& b);
// The same on the texts as they are, without composing them first (for keys composed once).
int compareRawCodePoints(const QString& a, const QString& b);

}  // namespace quelto::library
