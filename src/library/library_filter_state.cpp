/*
 * Works on a LibraryFilterState owned by the caller: tells whether it narrows the list, resets it,
 * sums it up as text, and applies scope changes, list changes and notices to it. Nothing is kept
 * here between calls but the constant list of key roots. The notice handlers parse their value
 * first and touch the state only once it is valid. clearAllFilters builds on clearValueFilters and
 * applyScopeChange, and the signature relies on the code point order defined further down to give
 * equal sets equal text.
 */
#include "library/library_filter_state.h"

#include <algorithm>

#include "library/filter_texts.h"

namespace quelto::library {

namespace {

// A QSet iterates in no fixed order, so without the sort two equal sets could give different
// signatures.
QString joinedSorted(const QSet<QString>& set)
{
    return sortedByCodePoints(set).join(u',');
}

// Sorted as numbers for the same reason: 2021 and 1999 give "1999,2021" whichever was inserted
// first.
QString joinedYears(const QSet<qint64>& years)
{
    std::vector<qint64> sorted(years.begin(), years.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    parts.reserve(static_cast<qsizetype>(sorted.size()));
    for (qint64 year : sorted) {
        parts.append(QString::number(year));
    }
    return parts.join(u',');
}

// The code point at `i`, moving `i` past it; a lone surrogate stands for itself.
char32_t nextCodePoint(const QString& text, qsizetype& i)
{
    const QChar c = text.at(i++);
    // The size check comes before text.at(i), so a high surrogate at the very end is not read
    // past; it falls through and is returned as its own value.
    if (c.isHighSurrogate() && i < text.size() && text.at(i).isLowSurrogate()) {
        return QChar::surrogateToUcs4(c, text.at(i++));
    }
    return c.unicode();
}

// A list of texts, read from a notice: a string list, or a list whose items are all texts.
std::optional<QStringList> textList(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList();
    }
    if (value.typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    QStringList texts;
    // One item of another type rejects the whole list, so a notice is never applied in part.
    for (const QVariant& item : value.toList()) {
        if (item.typeId() != QMetaType::QString) {
            return std::nullopt;
        }
        texts.append(item.toString());
    }
    return texts;
}

// The value filters that a "needs action" notice replaces.
void clearValueFilters(LibraryFilterState& s)
{
    // clearAllFilters goes through here too, so a filter added to this list is reset both by it
    // and by a "needs action" notice. Play state, tags, volume and scope are absent because the
    // notice has to leave them alone.
    s.labelFilters.clear();
    s.selectedKeys.clear();
    s.selectedCamelotKeys.clear();
    s.selectedYears.clear();
    s.selectedBpmBucket.reset();
    s.selectedLufsBucket.reset();
    s.selectedDurationBucket.reset();
    s.selectedMinRating.reset();
    s.selectedGenres.clear();
    s.selectedOwnWork.reset();
    s.selectedFileTypes.clear();
    s.selectedMixTypes.clear();
    s.artistFilters.clear();
}

}  // namespace

const QStringList& keyRootOptions()
{
    // Built on the first call; later calls return a reference to the same list.
    static const QStringList roots{
        QStringLiteral("A"),  QStringLiteral("A#"), QStringLiteral("B"),  QStringLiteral("C"),
        QStringLiteral("C#"), QStringLiteral("D"),  QStringLiteral("D#"), QStringLiteral("E"),
        QStringLiteral("F"),  QStringLiteral("F#"), QStringLiteral("G"),  QStringLiteral("G#"),
    };
    return roots;
}

bool hasActiveFilters(const LibraryFilterState& s)
{
    // The optionals are tested for presence, not for their value: an own-work filter of false
    // (reference) or a minimum rating of 0 counts as active.
    return !s.searchQuery.isEmpty() || !s.labelFilters.isEmpty() || !s.selectedKeys.isEmpty() ||
           !s.selectedCamelotKeys.isEmpty() || !s.selectedYears.isEmpty() ||
           s.selectedBpmBucket || s.selectedLufsBucket || s.selectedDurationBucket ||
           s.selectedMinRating || s.selectedPlayedFilter || s.selectedOwnWork.has_value() ||
           !s.selectedFileTypes.isEmpty() || !s.selectedMixTypes.isEmpty() ||
           !s.selectedGenres.isEmpty() || !s.artistFilters.isEmpty() || s.selectedActionFilter ||
           s.unreachableVolumeFilter || !s.activeTagFilter.isEmpty() ||
           !s.selectedPlaylist.isAllTracks() || s.addedScanIDs || s.missingScanIDs;
}

void clearAllFilters(LibraryFilterState& s)
{
    s.searchQuery.clear();
    s.debouncedSearchQuery.clear();
    clearValueFilters(s);
    s.selectedPlayedFilter.reset();
    s.selectedActionFilter.reset();
    s.unreachableVolumeFilter.reset();
    s.activeTagFilter.clear();
    // Going through the scope rule also turns position order off when a user playlist was shown.
    // If the scope is all tracks already, sortByPosition keeps its value.
    applyScopeChange(s, PlaylistSelection::allTracks());
    s.addedScanIDs.reset();
    s.missingScanIDs.reset();
}

QString filterStateSignature(const LibraryFilterState& s)
{
    // Each filter has a fixed place, and an inactive one still fills it, with an empty text or
    // "-1". A state without filters therefore begins "||||-1|||-1||-1|". Own work needs three
    // texts, "1", "0" and "-1", because false is a choice of its own. The BPM bucket is
    // represented by its lower bound alone.
    const QStringList segments{
        joinedSorted(s.labelFilters),
        joinedSorted(s.selectedKeys),
        joinedSorted(s.selectedCamelotKeys),
        joinedYears(s.selectedYears),
        s.selectedBpmBucket ? QString::number(s.selectedBpmBucket->low) : QStringLiteral("-1"),
        s.selectedLufsBucket ? rawValue(*s.selectedLufsBucket) : QString(),
        s.selectedDurationBucket ? rawValue(*s.selectedDurationBucket) : QString(),
        s.selectedMinRating ? QString::number(*s.selectedMinRating) : QStringLiteral("-1"),
        s.selectedPlayedFilter ? rawValue(*s.selectedPlayedFilter) : QString(),
        s.selectedOwnWork ? (*s.selectedOwnWork ? QStringLiteral("1") : QStringLiteral("0"))
                          : QStringLiteral("-1"),
        joinedSorted(s.selectedFileTypes),
        joinedSorted(s.selectedMixTypes),
        joinedSorted(s.selectedGenres),
        joinedSorted(s.artistFilters),
        s.selectedActionFilter ? rawValue(*s.selectedActionFilter) : QString(),
        joinedSorted(s.activeTagFilter),
        s.selectedPlaylist.signature(),
        s.unreachableVolumeFilter.value_or(QString()),
    };
    return segments.join(u'|');
}

int moreFiltersCount(const LibraryFilterState& s)
{
    // Counts filters, not chosen values: three years and one BPM bucket make 2, which
    // moreFiltersTitle shows as " (2)" after the menu's name.
    return int(s.selectedBpmBucket.has_value()) + int(s.selectedLufsBucket.has_value()) +
           int(s.selectedDurationBucket.has_value()) + int(!s.selectedYears.isEmpty()) +
           int(!s.selectedFileTypes.isEmpty()) + int(!s.selectedMixTypes.isEmpty()) +
           int(s.selectedPlayedFilter.has_value()) + int(!s.selectedCamelotKeys.isEmpty());
}

QString moreFiltersTitle(const LibraryFilterState& s)
{
    const int count = moreFiltersCount(s);
    if (count == 0) {
        return texts::kMoreFilters;
    }
    return texts::kMoreFilters + QStringLiteral(" (") + QString::number(count) + u')';
}

void applyScopeChange(LibraryFilterState& s, const PlaylistSelection& scope)
{
    // Choosing the current scope again changes nothing, so a sortByPosition that was altered since
    // the scope was set survives.
    if (s.selectedPlaylist == scope) {
        return;
    }
    s.selectedPlaylist = scope;
    s.sortByPosition = scope.isUserPlaylist();
}

bool pruneTagFilter(LibraryFilterState& s, const QSet<QString>& tagIds)
{
    // Works on a copy so that the result can be compared with the old filter; intersecting can
    // only remove ids, so any difference means a tag was dropped.
    QSet<QString> kept = s.activeTagFilter;
    kept.intersect(tagIds);
    if (kept == s.activeTagFilter) {
        return false;
    }
    s.activeTagFilter = std::move(kept);
    return true;
}

bool handlePlaylistsChange(LibraryFilterState& s, const QSet<QString>& playlistIds)
{
    // Only a user playlist can disappear; the other scopes are kept whatever playlistIds holds.
    if (!s.selectedPlaylist.isUserPlaylist() ||
        playlistIds.contains(s.selectedPlaylist.playlistId())) {
        return false;
    }
    s.selectedPlaylist = PlaylistSelection::allTracks();
    s.sortByPosition = false;
    return true;
}

std::optional<QSet<QString>> pruneSelection(const QSet<QString>& selection,
                                            const PlaylistSelection& scope, TrackListKind list,
                                            const std::function<bool(const QString&)>& listed)
{
    const bool showsTrash = scope.isRecentlyDeleted();
    // The changed list must be the one on show. If the live list changes while Recently Deleted is
    // shown, the test is false != true and the selection stays, as its trashed ids would otherwise
    // be dropped for not being in the live list.
    if ((list == TrackListKind::Trash) != showsTrash) {
        return std::nullopt;
    }
    return keptSelection(selection, listed);
}

std::optional<QSet<QString>> keptSelection(const QSet<QString>& selection,
                                           const std::function<bool(const QString&)>& listed)
{
    QSet<QString> kept;
    for (const QString& id : selection) {
        if (listed(id)) {
            kept.insert(id);
        }
    }
    // kept holds nothing but ids from selection, so equal sizes mean equal sets. When every id is
    // dropped the result is an empty set, not none, and the caller has to write it.
    if (kept.size() == selection.size()) {
        return std::nullopt;
    }
    return kept;
}

namespace {

// The "trackIDs" of a scan notice as a set; none when the list is missing, mistyped or empty.
std::optional<QSet<QString>> noticedTrackIds(const QVariantMap& userInfo)
{
    // A missing key yields an invalid QVariant, which textList rejects like any other wrong type.
    // Ids that occur twice collapse in the set.
    const std::optional<QStringList> ids = textList(userInfo.value(QStringLiteral("trackIDs")));
    if (!ids || ids->isEmpty()) {
        return std::nullopt;
    }
    return QSet<QString>(ids->begin(), ids->end());
}

}  // namespace

bool applyShowMissingTracksNotice(LibraryFilterState& s, const QVariantMap& userInfo)
{
    std::optional<QSet<QString>> ids = noticedTrackIds(userInfo);
    if (!ids) {
        return false;
    }
    // The clearing has to come before the assignment, since it resets both scan sets. It also
    // drops the ids of an earlier added-tracks notice, so the two sets are not combined.
    clearAllFilters(s);
    s.missingScanIDs = std::move(ids);
    return true;
}

bool applyShowAddedTracksNotice(LibraryFilterState& s, const QVariantMap& userInfo)
{
    std::optional<QSet<QString>> ids = noticedTrackIds(userInfo);
    if (!ids) {
        return false;
    }
    clearAllFilters(s);
    s.addedScanIDs = std::move(ids);
    return true;
}

bool applyActionFilterNotice(LibraryFilterState& s, const QVariantMap& userInfo)
{
    const QVariant value = userInfo.value(QStringLiteral("filter"));
    // The type is checked first because toString() would also convert numbers and other values to
    // text.
    if (value.typeId() != QMetaType::QString) {
        return false;
    }
    const std::optional<ActionFilter> filter = actionFilterFromRawValue(value.toString());
    if (!filter) {
        return false;
    }
    clearValueFilters(s);
    s.selectedActionFilter = filter;
    return true;
}

// Compares whole code points, not UTF-16 units. U+1F600 is stored as D83D DE00, so by units it
// would sort before U+FF5E; here it sorts after it.
int compareRawCodePoints(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = nextCodePoint(a, i);
        const char32_t y = nextCodePoint(b, j);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // Reached when one text is a prefix of the other or both are equal; the shorter sorts first,
    // so "ab" against "abc" gives -1.
    return i < a.size() ? 1 : (j < b.size() ? -1 : 0);
}

int compareCodePoints(const QString& a, const QString& b)
{
    const int canonical = compareRawCodePoints(a.normalized(QString::NormalizationForm_C),
                                               b.normalized(QString::NormalizationForm_C));
    // The raw comparison breaks ties between texts with the same composed form, so zero means
    // identical texts. U+00E9 and "e" followed by U+0301 compose alike; the second then sorts
    // first, because U+0065 is below U+00E9.
    return canonical != 0 ? canonical : compareRawCodePoints(a, b);
}

QStringList sortedByCodePoints(QStringList texts)
{
    // Each text is composed once here instead of in every comparison of the sort; the order is the
    // same as that of compareCodePoints.
    std::vector<std::pair<QString, QString>> keyed;  // canonical form, text
    keyed.reserve(static_cast<size_t>(texts.size()));
    for (QString& text : texts) {
        // std::move is only a cast, and the text is moved from inside emplace_back, after
        // normalized() has already made its result.
        keyed.emplace_back(text.normalized(QString::NormalizationForm_C), std::move(text));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
        const int canonical = compareRawCodePoints(x.first, y.first);
        return canonical != 0 ? canonical < 0 : compareRawCodePoints(x.second, y.second) < 0;
    });
    QStringList sorted;
    sorted.reserve(static_cast<qsizetype>(keyed.size()));
    for (auto& entry : keyed) {
        sorted.append(std::move(entry.second));
    }
    return sorted;
}

QStringList sortedByCodePoints(const QSet<QString>& texts)
{
    return sortedByCodePoints(QStringList(texts.begin(), texts.end()));
}

}  // namespace quelto::library
