#include "library/track_filter.h"

#include <algorithm>

#include "values/musical_keys.h"
#include "watch/volume_path.h"

namespace quelto::library {

using storage::Track;

namespace {

constexpr QChar kFieldSeparator = QChar(0x0000);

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

bool inUnreachableVolume(const Track& track, const QString& volumeName, const MountTable& mounts)
{
    if (track.analysisStatus != analysis::AnalysisStatus::Unreachable) {
        return false;
    }
    const std::optional<watch::VolumeRoot> root = watch::VolumePath::volumeRoot(track.filePath, mounts);
    return root && root->name.compare(volumeName, Qt::CaseInsensitive) == 0;
}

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

QString searchFolded(const QString& text)
{
    QString lower = text.toLower();
    // Plain ASCII is already composed; only other texts pay for the normalisation.
    const bool ascii = std::all_of(lower.cbegin(), lower.cend(),
                                   [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? lower : lower.normalized(QString::NormalizationForm_C);
}

namespace {

void intern(QString& text, QSet<QString>* pool)
{
    if (!pool || text.isEmpty()) {
        return;
    }
    const auto found = pool->constFind(text);
    if (found != pool->constEnd()) {
        text = *found;
    } else {
        pool->insert(text);
    }
}

void intern(std::optional<QString>& text, QSet<QString>* pool)
{
    if (text) {
        intern(*text, pool);
    }
}

}  // namespace

TrackFilterKeys TrackFilterKeys::of(const Track& track, QSet<QString>* pool)
{
    TrackFilterKeys keys;
    bool first = true;
    forEachSearchedField(track, [&](const QString& field) {
        if (!first) {
            keys.searchText.append(kFieldSeparator);
        }
        first = false;
        keys.searchText.append(searchFolded(field));
        return false;
    });
    if (track.label) {
        keys.labelLower = track.label->toLower();
    }
    keys.genreTrimmed = track.genre ? trimmedText(*track.genre) : QString();
    keys.artistNames = storage::splitCommaList(track.artist);
    keys.artistNames.append(storage::splitCommaList(track.remixers));
    keys.keyRoot = import::parseMusicalKey(track.musicalKey);
    keys.camelot = import::camelotCode(track.musicalKey);
    if (const std::optional<BpmBucket> bucket = BpmBucket::forBpm(track.bpm)) {
        keys.bpmLow = bucket->low;
    }
    keys.fileType = track.fileType();
    if (pool) {
        intern(keys.labelLower, pool);
        intern(keys.genreTrimmed, pool);
        for (QString& name : keys.artistNames) {
            intern(name, pool);
        }
        intern(keys.keyRoot, pool);
        intern(keys.camelot, pool);
        intern(keys.fileType, pool);
    }
    return keys;
}

bool trackMatchesSearch(const Track& track, const TrackFilterKeys& keys, const QString& foldedQuery)
{
    if (!foldedQuery.contains(kFieldSeparator)) {
        // A match cannot span two fields: the separator is not in the query.
        return keys.searchText.contains(foldedQuery);
    }
    bool found = false;
    forEachSearchedField(track, [&](const QString& field) {
        found = searchFolded(field).contains(foldedQuery);
        return found;
    });
    return found;
}

bool trackMatchesSearch(const Track& track, const QString& query)
{
    return trackMatchesSearch(track, TrackFilterKeys::of(track), searchFolded(query));
}

TrackFilter::TrackFilter(const LibraryFilterState& state, const TrackFilterContext& context)
    : m_state(state), m_context(context)
{
    if (!state.debouncedSearchQuery.isEmpty()) {
        m_query = searchFolded(state.debouncedSearchQuery);
    }
    for (const QString& label : state.labelFilters) {
        m_labelsLower.insert(label.toLower());
    }
    if (state.selectedPlaylist.isUserPlaylist()) {
        const auto entry = context.playlistTrackMap.constFind(state.selectedPlaylist.playlistId());
        if (entry == context.playlistTrackMap.constEnd()) {
            m_rejectsAll = true;
        } else {
            m_playlistMembers = QSet<QString>(entry->begin(), entry->end());
        }
    }
    if ((state.addedScanIDs && state.addedScanIDs->isEmpty()) ||
        (state.missingScanIDs && state.missingScanIDs->isEmpty())) {
        m_rejectsAll = true;
    }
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
    if (!m_query.isEmpty() && !trackMatchesSearch(track, keys, m_query)) {
        return false;
    }
    if (!m_labelsLower.isEmpty() &&
        !(keys.labelLower && m_labelsLower.contains(*keys.labelLower))) {
        return false;
    }
    if (!s.activeTagFilter.isEmpty()) {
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
