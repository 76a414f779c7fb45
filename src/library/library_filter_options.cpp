#include "library/library_filter_options.h"

#include <algorithm>

#include <QSet>

#include "library/library_filter_state.h"
#include "values/remixer_extraction.h"

namespace quelto::library {

LibraryFilterOptions computeFilterOptions(const std::vector<storage::Track>& liveTracks)
{
    FilterOptionSets sets;
    for (const storage::Track& track : liveTracks) {
        if (track.label) {
            if (QString label = trimmedText(*track.label); !label.isEmpty()) {
                sets.labels.insert(label);
            }
        }
        if (track.genre) {
            if (QString genre = trimmedText(*track.genre); !genre.isEmpty()) {
                sets.genres.insert(genre);
            }
        }
        for (const QString& name : storage::splitCommaList(track.artist)) {
            sets.artists.insert(name);
        }
        for (const QString& name : storage::splitCommaList(track.remixers)) {
            sets.artists.insert(name);
        }
        if (track.year) {
            sets.years.insert(*track.year);
        }
        if (const std::optional<BpmBucket> bucket = BpmBucket::forBpm(track.bpm)) {
            sets.bpmLows.insert(bucket->low);
        }
        if (QString type = track.fileType(); !type.isEmpty()) {
            sets.fileTypes.insert(type);
        }
        if (track.mixType) {
            sets.mixTypes.insert(*track.mixType);
        }
    }
    return orderedFilterOptions(sets);
}

LibraryFilterOptions orderedFilterOptions(const FilterOptionSets& sets)
{
    LibraryFilterOptions options;
    options.labels = sortedByCodePoints(sets.labels);
    options.genres = sortedByCodePoints(sets.genres);
    options.artists = sortedByCodePoints(sets.artists);
    options.years.assign(sets.years.begin(), sets.years.end());
    std::sort(options.years.begin(), options.years.end());
    std::vector<qint64> lows(sets.bpmLows.begin(), sets.bpmLows.end());
    std::sort(lows.begin(), lows.end());
    for (qint64 low : lows) {
        options.bpmBuckets.push_back(BpmBucket{low});
    }
    options.fileTypes = sortedByCodePoints(sets.fileTypes);
    for (const QString& known : import::RemixerExtractor::knownMixTypes()) {
        if (sets.mixTypes.contains(known)) {
            options.mixTypes.append(known);
        }
    }
    return options;
}

}  // namespace quelto::library
