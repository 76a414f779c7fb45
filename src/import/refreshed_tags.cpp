/*
 * Combines the tags just read from a file with those stored in its track row. Both sources are
 * brought into the same ReplaceTags form by from(), mergeRefreshedTags() picks a value for each
 * field, and applyTo() writes the outcome back to a row. Neither input of the merge is changed.
 */
#include "import/refreshed_tags.h"

#include "import/tag_text.h"
#include "import/track_metadata.h"
#include "storage/track_record.h"

namespace quelto::import {
namespace {

// Only an absent value falls back; a present but empty string counts as fresh.
template <class T>
std::optional<T> freshOrCurrent(const std::optional<T>& fresh, const std::optional<T>& current)
{
    return fresh ? fresh : current;
}

// Track rows and metadata name these fields alike.
template <class Source>
ReplaceTags tagsOf(const Source& s)
{
    // Filled by position, so this order must follow the field declarations of ReplaceTags. Two
    // swapped fields of the same type would still compile.
    return {s.title,      s.artist,      s.album,   s.label,    s.genre,   s.year,
            s.musicalKey, s.trackNumber, s.mixType, s.remixers, s.storeId, s.bpm};
}

}  // namespace

ReplaceTags ReplaceTags::from(const TrackMetadata& metadata) { return tagsOf(metadata); }

ReplaceTags ReplaceTags::from(const storage::Track& track) { return tagsOf(track); }

// Absent values are assigned too and clear the row's field, so stored values survive only if they
// were merged in first.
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
    // With stem "01 Intro", a fresh "01 Intro" yields to a stored "Intro", but stays when no title
    // is stored.
    merged.title = fresh.title && *fresh.title != fileStem
                       ? fresh.title
                       : freshOrCurrent(current.title, fresh.title);
    // In a folder named "1998", a fresh 1998 yields to a stored 2001, while a fresh 1999 replaces
    // it.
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
    return year && yearFromFolderName(folderName) == year;
}

}  // namespace quelto::import
