#include "import/refreshed_tags.h"

#include "import/track_metadata.h"
#include "storage/track_record.h"

namespace quelto::import {
namespace {

template <class T>
std::optional<T> freshOrCurrent(const std::optional<T>& fresh, const std::optional<T>& current)
{
    return fresh ? fresh : current;
}

std::optional<qint64> wholeNumber(const QString& text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        ++i;
    }
    if (i == text.size()) {
        return std::nullopt;
    }
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

}  // namespace

namespace {

// Track rows and metadata name these fields alike.
template <class Source>
ReplaceTags tagsOf(const Source& s)
{
    return {s.title,      s.artist,      s.album,   s.label,    s.genre,   s.year,
            s.musicalKey, s.trackNumber, s.mixType, s.remixers, s.storeId, s.bpm};
}

}  // namespace

ReplaceTags ReplaceTags::from(const TrackMetadata& metadata) { return tagsOf(metadata); }

ReplaceTags ReplaceTags::from(const storage::Track& track) { return tagsOf(track); }

void ReplaceTags::applyTo(storage::Track& t) const
{
    t.title = title;
    t.artist = artist;
    t.album = album;
    t.label = label;
    t.genre = genre;
    t.year = year;
    t.musicalKey = musicalKey;
    t.trackNumber = trackNumber;
    t.mixType = mixType;
    t.remixers = remixers;
    t.storeId = storeId;
    t.bpm = bpm;
}

ReplaceTags mergeRefreshedTags(const ReplaceTags& fresh, const ReplaceTags& current,
                               const QString& fileStem, const QString& folderName)
{
    ReplaceTags merged;
    merged.title = fresh.title && *fresh.title != fileStem
                       ? fresh.title
                       : freshOrCurrent(current.title, fresh.title);
    merged.year = fresh.year && !isYearFromFolderName(fresh.year, folderName)
                      ? fresh.year
                      : freshOrCurrent(current.year, fresh.year);
    merged.artist = freshOrCurrent(fresh.artist, current.artist);
    merged.album = freshOrCurrent(fresh.album, current.album);
    merged.label = freshOrCurrent(fresh.label, current.label);
    merged.genre = freshOrCurrent(fresh.genre, current.genre);
    merged.musicalKey = freshOrCurrent(fresh.musicalKey, current.musicalKey);
    merged.trackNumber = freshOrCurrent(fresh.trackNumber, current.trackNumber);
    merged.mixType = freshOrCurrent(fresh.mixType, current.mixType);
    merged.remixers = freshOrCurrent(fresh.remixers, current.remixers);
    merged.storeId = freshOrCurrent(fresh.storeId, current.storeId);
    merged.bpm = fresh.bpm;
    return merged;
}

bool isYearFromFolderName(std::optional<qint64> year, const QString& folderName)
{
    if (!year || folderName.isEmpty()) {
        return false;
    }
    const std::optional<qint64> number = wholeNumber(folderName);
    return number && *number == *year && *number >= 1950 && *number <= 2100;
}

}  // namespace quelto::import
