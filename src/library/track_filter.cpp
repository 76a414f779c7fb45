/*
 * Decides which tracks a library view shows. TrackFilterKeys::of derives the forms of a track that
 * the comparisons need, optionally sharing them through a TrackKeyPool. TrackFilter prepares the
 * filter state once in its constructor, and matches() then tests a track together with its keys,
 * which must have been derived from that same track. SearchQuery handles the text search, with a
 * 256-bit signature of character pairs as a cheap first test. displayedTracks() runs the whole
 * chain without a pool and sorts what is left.
 */
#include "library/track_filter.h"

#include <algorithm>

#include "platform/values.h"
#include "values/musical_keys.h"
#include "watch/volume_path.h"

namespace quelto::library {

using storage::Track;

namespace {

// Stands between the fields in searchText, so that a title "a" followed by an artist "b" is not
// found by the query "ab".
constexpr QChar kFieldSeparator = QChar(0x0000);

// Visits the fields that have a value, in this fixed order, until `f` returns true; a callback
// that must see them all returns false.
template <class F>
void forEachSearchedField(const Track& track, F&& f)
{
    for (const std::optional<QString>* field :
         {&track.title, &track.artist, &track.remixers, &track.album, &track.label}) {
        if (field->has_value()) {
            if (f(**field)) {
                return;
            }
        }
    }
}

// The volume is worked out only for tracks already marked unreachable. A path that yields no
// volume root does not match, and names are compared without regard to case.
bool inUnreachableVolume(const Track& track, const QString& volumeName, const MountTable& mounts)
{
    if (track.analysisStatus != analysis::AnalysisStatus::Unreachable) {
        return false;
    }
    const std::optional<watch::VolumeRoot> root = watch::VolumePath::volumeRoot(track.filePath, mounts);
    return root && root->name.compare(volumeName, Qt::CaseInsensitive) == 0;
}

// One shared value is enough; an empty list matches nothing.
template <class T>
bool anyIn(const QStringList& values, const QSet<T>& selection)
{
    for (const QString& value : values) {
        if (selection.contains(value)) {
            return true;
        }
    }
    return false;
}

}  // namespace

namespace {

// Appends foldCase(text); plain ASCII, the common case, is lower-cased in place without a
// temporary string.
void appendSearchFolded(QString& out, const QString& text)
{
    const bool ascii =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (!ascii) {
        out.append(foldCase(text));
        return;
    }
    // The old length is read before growing and the pointer after it, since resize can move the
    // buffer. Each character is then written in place: 'T' (0x54) becomes 't' (0x74).
    const qsizetype start = out.size();
    out.resize(start + text.size());
    QChar* to = out.data() + start;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *to++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    }
}

// Looks for the dot in the last path component only: "/a.b/track" has no suffix, "/a/x.tar.gz"
// gives "gz", and a path without a slash is searched whole. A name ending in a dot gives an empty
// view. The view points into `path`, which must outlive it.
QStringView fileSuffix(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QStringView name = QStringView(path).mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QStringView() : name.mid(dot + 1);
}

}  // namespace

void TrackKeyPool::clear()
{
    m_texts.clear();
    m_labelLower.clear();
    m_genreTrimmed.clear();
    m_musicalKeys.clear();
    m_fileTypes.clear();
}

// Adds what this pool lacks; where both have derived a value for the same key, this pool's entry
// stays. `other` is left unchanged.
void TrackKeyPool::merge(const TrackKeyPool& other)
{
    for (const QString& text : other.m_texts) {
        m_texts.insert(text);
    }
    // Derived values are interned, so that they share this pool's copy of equal texts.
    const auto takeMissing = [this](auto& mine, const auto& theirs, auto internValue) {
        for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) {
            if (!mine.contains(it.key())) {
                // A copy, because interning rewrites the string and `theirs` is const.
                auto value = it.value();
                internValue(value);
                mine.insert(it.key(), value);
            }
        }
    };
    const auto internText = [this](QString& text) { intern(text); };
    takeMissing(m_labelLower, other.m_labelLower, internText);
    takeMissing(m_genreTrimmed, other.m_genreTrimmed, internText);
    takeMissing(m_musicalKeys, other.m_musicalKeys, [this](MusicalKeys& keys) {
        intern(keys.root);
        intern(keys.camelot);
    });
    for (const FileType& type : other.m_fileTypes) {
        const bool known = std::any_of(m_fileTypes.cbegin(), m_fileTypes.cend(),
                                       [&](const FileType& f) { return f.suffix == type.suffix; });
        if (!known) {
            FileType added = type;
            intern(added.type);
            m_fileTypes.push_back(std::move(added));
        }
    }
}

// Replaces `text` with the pooled string of equal content, so that equal texts share one buffer
// through QString's implicit sharing. The first one seen becomes the shared copy.
void TrackKeyPool::intern(QString& text)
{
    if (text.isEmpty()) {
        return;
    }
    const auto found = m_texts.constFind(text);
    if (found != m_texts.constEnd()) {
        text = *found;
    } else {
        m_texts.insert(text);
    }
}

void TrackKeyPool::intern(std::optional<QString>& text)
{
    if (text) {
        intern(*text);
    }
}

// Without a pool every value is derived afresh. With one, label, genre, musical key and file type
// are looked up by their raw form first, and the pool is changed along the way, so threads must
// not share a pool without a lock.
TrackFilterKeys TrackFilterKeys::of(const Track& track, TrackKeyPool* pool)
{
    TrackFilterKeys keys;
    // A first pass adds up the sizes so that the text can be reserved in one go: fields of 5 and 3
    // characters reserve 10 and, if folding keeps their length, use 9 with one separator.
    qsizetype length = 0;
    forEachSearchedField(track, [&](const QString& field) {
        length += field.size() + 1;
        return false;
    });
    keys.searchText.reserve(length);
    bool first = true;
    forEachSearchedField(track, [&](const QString& field) {
        if (!first) {
            keys.searchText.append(kFieldSeparator);
        }
        first = false;
        appendSearchFolded(keys.searchText, field);
        return false;
    });
    keys.searchPairs = TextPairs::of(keys.searchText);
    // Artists and remixers go into one list, so the artist filter finds a track by either.
    keys.artistNames = storage::splitCommaList(track.artist);
    keys.artistNames.append(storage::splitCommaList(track.remixers));
    if (const std::optional<BpmBucket> bucket = BpmBucket::forBpm(track.bpm)) {
        keys.bpmLow = bucket->low;
    }
    if (!pool) {
        if (track.label) {
            keys.labelLower = foldCase(*track.label);
        }
        keys.genreTrimmed = track.genre ? trimmedText(*track.genre) : QString();
        keys.keyRoot = import::parseMusicalKey(track.musicalKey);
        keys.camelot = import::camelotCode(track.musicalKey);
        keys.fileType = track.fileType();
        return keys;
    }

    // The same label, genre, key and file type recur across a library: each distinct value is
    // worked out once and its result shared.
    if (track.label) {
        // Keyed by the label as written, so "Blue" and "BLUE" are two entries, but interning makes
        // both point to one "blue".
        auto found = pool->m_labelLower.constFind(*track.label);
        if (found == pool->m_labelLower.constEnd()) {
            QString lower = foldCase(*track.label);
            pool->intern(lower);
            found = pool->m_labelLower.insert(*track.label, lower);
        }
        keys.labelLower = *found;
    }
    if (track.genre) {
        auto found = pool->m_genreTrimmed.constFind(*track.genre);
        if (found == pool->m_genreTrimmed.constEnd()) {
            QString trimmed = trimmedText(*track.genre);
            pool->intern(trimmed);
            found = pool->m_genreTrimmed.insert(*track.genre, trimmed);
        }
        keys.genreTrimmed = *found;
    }
    if (track.musicalKey) {
        auto found = pool->m_musicalKeys.constFind(*track.musicalKey);
        if (found == pool->m_musicalKeys.constEnd()) {
            // The result is cached whatever the parse gives, even an empty one, so that a key text
            // is parsed once per pool.
            TrackKeyPool::MusicalKeys derived{import::parseMusicalKey(track.musicalKey),
                                              import::camelotCode(track.musicalKey)};
            pool->intern(derived.root);
            pool->intern(derived.camelot);
            found = pool->m_musicalKeys.insert(*track.musicalKey, derived);
        }
        keys.keyRoot = found->root;
        keys.camelot = found->camelot;
    }
    const QStringView suffix = fileSuffix(track.filePath);
    if (!suffix.isEmpty()) {
        // The suffix is compared as a view, so a known one needs no new string. The first track
        // with a suffix settles the type for later ones, which relies on fileType() depending on
        // the suffix alone. Case counts here: "MP3" and "mp3" get an entry each.
        const auto known =
            std::find_if(pool->m_fileTypes.cbegin(), pool->m_fileTypes.cend(),
                         [&](const TrackKeyPool::FileType& f) { return f.suffix == suffix; });
        if (known != pool->m_fileTypes.cend()) {
            keys.fileType = known->type;
        } else {
            keys.fileType = track.fileType();
            pool->intern(keys.fileType);
            pool->m_fileTypes.push_back({suffix.toString(), keys.fileType});
        }
    }
    for (QString& name : keys.artistNames) {
        pool->intern(name);
    }
    return keys;
}

// Sets one of 256 bits for each pair of neighbouring UTF-16 units. A text that contains the query
// therefore has all of the query's bits, while the reverse need not hold, since different pairs
// can share a bit. Texts shorter than two units set no bits, so a one-letter query rules nothing
// out.
TextPairs TextPairs::of(QStringView text)
{
    TextPairs pairs;
    for (qsizetype i = 1; i < text.size(); ++i) {
        // The cast keeps the shift unsigned. For "ab" the pair is 0x00610062, the product
        // 0xAD4D95C2 and its top byte 0xAD = 173, which is bit 45 of word 2.
        const quint32 pair = (quint32(text[i - 1].unicode()) << 16) | text[i].unicode();
        const quint32 bit = (pair * 0x9E3779B1u) >> 24;  // the top 8 bits of a Fibonacci hash
        pairs.bits[bit >> 6] |= quint64(1) << (bit & 63);
    }
    return pairs;
}

// The pairs and the separator flag are computed from m_folded. Members are initialised in the
// order of their declaration, so m_folded must be declared before both.
SearchQuery::SearchQuery(const QString& query)
    : m_folded(foldCase(query)),
      m_pairs(TextPairs::of(m_folded)),
      m_hasSeparator(m_folded.contains(kFieldSeparator))
{
}

bool SearchQuery::matches(const Track& track, const TrackFilterKeys& keys) const
{
    if (!m_hasSeparator) {
        // A match cannot span two fields: the separator is not in the query. Most texts lack
        // one of the query's pairs, and are ruled out without reading them.
        return mayMatch(keys) && keys.searchText.contains(m_folded);
    }
    // A query that itself contains U+0000 could match across the joint of two fields in
    // searchText, so each field is folded and searched alone. Returning `found` stops at the first
    // hit.
    bool found = false;
    forEachSearchedField(track, [&](const QString& field) {
        found = foldCase(field).contains(m_folded);
        return found;
    });
    return found;
}

// For a single test: it folds the query and derives all keys on every call, so a loop over tracks
// should reuse one SearchQuery.
bool trackMatchesSearch(const Track& track, const QString& query)
{
    return SearchQuery(query).matches(track, TrackFilterKeys::of(track));
}

// Does the work that is the same for every track once: folds the query and the labels, turns the
// playlist into a set, and sets two flags that let matches() answer without looking at the track.
TrackFilter::TrackFilter(const LibraryFilterState& state, const TrackFilterContext& context)
    : m_state(state), m_context(context)
{
    if (!state.debouncedSearchQuery.isEmpty()) {
        m_query = SearchQuery(state.debouncedSearchQuery);
    }
    for (const QString& label : state.labelFilters) {
        // Folded in the same way as TrackFilterKeys::labelLower, with which it is compared.
        m_labelsLower.insert(foldCase(label));
    }
    if (state.selectedPlaylist.isUserPlaylist()) {
        const auto entry = context.playlistTrackMap.constFind(state.selectedPlaylist.playlistId());
        // A playlist without an entry in the map has no known members, so no track can belong to
        // it.
        if (entry == context.playlistTrackMap.constEnd()) {
            m_rejectsAll = true;
        } else {
            m_playlistMembers = QSet<QString>(entry->begin(), entry->end());
        }
    }
    // An absent id set means that the filter is off, while a present but empty one lets nothing
    // through.
    if ((state.addedScanIDs && state.addedScanIDs->isEmpty()) ||
        (state.missingScanIDs && state.missingScanIDs->isEmpty())) {
        m_rejectsAll = true;
    }
    // Has to name every criterion that matches() tests. One left out here would be skipped
    // whenever it is the only filter set, because matches() returns true before reaching it.
    m_acceptsAll = !m_rejectsAll && !m_playlistMembers && !state.addedScanIDs &&
                   !state.missingScanIDs && m_query.isEmpty() && state.labelFilters.isEmpty() &&
                   state.activeTagFilter.isEmpty() && state.selectedKeys.isEmpty() &&
                   state.selectedCamelotKeys.isEmpty() && state.selectedYears.isEmpty() &&
                   !state.selectedBpmBucket && !state.selectedLufsBucket &&
                   !state.selectedDurationBucket && !state.selectedMinRating &&
                   !state.selectedPlayedFilter && !state.selectedOwnWork.has_value() &&
                   state.selectedFileTypes.isEmpty() && state.selectedMixTypes.isEmpty() &&
                   state.selectedGenres.isEmpty() && state.artistFilters.isEmpty() &&
                   !state.selectedActionFilter && !state.unreachableVolumeFilter;
}

// All criteria set must hold, and the first that fails ends the test. Within one criterion the
// selected values are alternatives, except for tags, where the track must carry every one. A track
// without a label, key, year or mix type fails a filter on it.
bool TrackFilter::matches(const Track& track, const TrackFilterKeys& keys) const
{
    if (m_acceptsAll) {
        return true;
    }
    if (m_rejectsAll) {
        return false;
    }
    const LibraryFilterState& s = m_state;
    const QString& id = track.id.value;
    if (s.addedScanIDs && !s.addedScanIDs->contains(id)) {
        return false;
    }
    if (s.missingScanIDs && !s.missingScanIDs->contains(id)) {
        return false;
    }
    if (!m_query.isEmpty() && !m_query.matches(track, keys)) {
        return false;
    }
    if (!m_labelsLower.isEmpty() &&
        !(keys.labelLower && m_labelsLower.contains(*keys.labelLower))) {
        return false;
    }
    if (!s.activeTagFilter.isEmpty()) {
        // A track without an entry carries no tags, so it fails as soon as a tag is asked for.
        const auto tags = m_context.trackTagMap.constFind(id);
        if (tags == m_context.trackTagMap.constEnd()) {
            return false;
        }
        for (const QString& tag : s.activeTagFilter) {
            if (!tags->contains(tag)) {
                return false;
            }
        }
    }
    if (!s.selectedKeys.isEmpty() && !(keys.keyRoot && s.selectedKeys.contains(*keys.keyRoot))) {
        return false;
    }
    if (!s.selectedCamelotKeys.isEmpty() &&
        !(keys.camelot && s.selectedCamelotKeys.contains(*keys.camelot))) {
        return false;
    }
    if (!s.selectedYears.isEmpty() && !(track.year && s.selectedYears.contains(*track.year))) {
        return false;
    }
    // Buckets are told apart by their lower bound alone.
    if (s.selectedBpmBucket && keys.bpmLow != s.selectedBpmBucket->low) {
        return false;
    }
    if (s.selectedLufsBucket && !lufsBucketContains(*s.selectedLufsBucket, track.lufsIntegrated)) {
        return false;
    }
    if (s.selectedDurationBucket &&
        !durationBucketContains(*s.selectedDurationBucket, track.durationSeconds)) {
        return false;
    }
    // The minimum itself passes: with 3 selected, a rating of 3 stays and 2 is dropped.
    if (s.selectedMinRating && track.starRating < *s.selectedMinRating) {
        return false;
    }
    if (s.selectedPlayedFilter && !playedFilterMatches(*s.selectedPlayedFilter, track.playCount)) {
        return false;
    }
    if (s.selectedOwnWork && track.isOwnWork != *s.selectedOwnWork) {
        return false;
    }
    if (!s.selectedFileTypes.isEmpty() && !s.selectedFileTypes.contains(keys.fileType)) {
        return false;
    }
    if (!s.selectedMixTypes.isEmpty() &&
        !(track.mixType && s.selectedMixTypes.contains(*track.mixType))) {
        return false;
    }
    // A track without a genre has an empty text here, so it passes only if the empty text is among
    // the selected genres.
    if (!s.selectedGenres.isEmpty() && !s.selectedGenres.contains(keys.genreTrimmed)) {
        return false;
    }
    if (!s.artistFilters.isEmpty() && !anyIn(keys.artistNames, s.artistFilters)) {
        return false;
    }
    if (s.selectedActionFilter &&
        !actionFilterMatches(*s.selectedActionFilter, track, m_context.submittedTrackIds)) {
        return false;
    }
    if (s.unreachableVolumeFilter &&
        !inUnreachableVolume(track, *s.unreachableVolumeFilter, m_context.mounts)) {
        return false;
    }
    if (m_playlistMembers && !m_playlistMembers->contains(id)) {
        return false;
    }
    return true;
}

// The selected playlist also picks the source: the recently deleted view filters the trashed
// tracks, and any other selection the normal ones. Tracks that pass are copied, so sorting leaves
// the source lists untouched.
std::vector<Track> displayedTracks(const std::vector<Track>& tracks,
                                   const std::vector<Track>& trashedTracks,
                                   const LibraryFilterState& state,
                                   const TrackFilterContext& context, const TrackSortOrder& order,
                                   const TextCollation& collation)
{
    const std::vector<Track>& source = state.selectedPlaylist.isRecentlyDeleted() ? trashedTracks : tracks;
    const TrackFilter filter(state, context);
    std::vector<Track> shown;
    for (const Track& track : source) {
        if (filter.matches(track, TrackFilterKeys::of(track))) {
            shown.push_back(track);
        }
    }
    // The lookup result is used only for a user playlist. Playlist order needs the position flag,
    // such a playlist and its entry in the map; otherwise the chosen column order applies.
    const auto entry = context.playlistTrackMap.constFind(state.selectedPlaylist.playlistId());
    if (state.sortByPosition && state.selectedPlaylist.isUserPlaylist() &&
        entry != context.playlistTrackMap.constEnd()) {
        sortTracksByPlaylistPosition(shown, playlistPositions(*entry));
    } else {
        sortTracks(shown, order, collation);
    }
    return shown;
}

}  // namespace quelto::library
