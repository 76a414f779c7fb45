#include "library/library_filter_options.h"

#include <algorithm>

#include <QSet>

#include "library/library_filter_state.h"
#include "values/remixer_extraction.h"

namespace quelto::library {

LibraryFilterOptions computeFilterOptions(const std::vector<storage::Track>& liveTracks)
{
    QSet<QString> labels;
    QSet<QString> genres;
    QSet<QString> artists;
    QSet<qint64> years;
    QSet<qint64> bpmLows;
    QSet<QString> fileTypes;
    QSet<QString> mixTypes;
    for (const storage::Track& track : liveTracks) {
        if (track.label) {
            if (QString label = trimmedText(*track.label); !label.isEmpty()) {
                labels.insert(label);
            }
        }
        if (track.genre) {
            if (QString genre = trimmedText(*track.genre); !genre.isEmpty()) {
                genres.insert(genre);
            }
        }
        for (const QString& name : storage::splitCommaList(track.artist)) {
            artists.insert(name);
        }
        for (const QString& name : storage::splitCommaList(track.remixers)) {
            artists.insert(name);
        }
        if (track.year) {
            years.insert(*track.year);
        }
        if (const std::optional<BpmBucket> bucket = BpmBucket::forBpm(track.bpm)) {
            bpmLows.insert(bucket->low);
        }
        if (QString type = track.fileType(); !type.isEmpty()) {
            fileTypes.insert(type);
        }
        if (track.mixType) {
            mixTypes.insert(*track.mixType);
        }
    }

    LibraryFilterOptions options;
    options.labels = sortedByCodePoints(labels);
    options.genres = sortedByCodePoints(genres);
    options.artists = sortedByCodePoints(artists);
    options.years.assign(years.begin(), years.end());
    std::sort(options.years.begin(), options.years.end());
    std::vector<qint64> lows(bpmLows.begin(), bpmLows.end());
    std::sort(lows.begin(), lows.end());
    for (qint64 low : lows) {
        options.bpmBuckets.push_back(BpmBucket{low});
    }
    options.fileTypes = sortedByCodePoints(fileTypes);
    for (const QString& known : import::RemixerExtractor::knownMixTypes()) {
        if (mixTypes.contains(known)) {
            options.mixTypes.append(known);
        }
    }
    return options;
}

}  // namespace quelto::library
