#pragma once

#include <QString>
#include <optional>

namespace quelto::storage {
struct Track;
}

namespace quelto::import {

struct TrackMetadata;

// The tags an in-place update may rewrite: made from a fresh read of the file and from the
// stored row, then merged field by field.
struct ReplaceTags {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> label;
    std::optional<QString> genre;
    std::optional<qint64> year;
    std::optional<QString> musicalKey;
    std::optional<qint64> trackNumber;
    std::optional<QString> mixType;
    std::optional<QString> remixers;
    std::optional<QString> storeId;
    std::optional<double> bpm;

    bool operator==(const ReplaceTags&) const = default;

    static ReplaceTags from(const TrackMetadata& metadata);
    static ReplaceTags from(const storage::Track& track);
    // Writes the twelve fields into `track`.
    void applyTo(storage::Track& track) const;
};

// Fresh values win, except where the reader only guessed them: a title equal to the file's
// stem (the reader's fallback for a missing title tag) and a year read from the folder name
// give way to the stored value when there is one. The BPM is always the fresh one, absent or not.
ReplaceTags mergeRefreshedTags(const ReplaceTags& fresh, const ReplaceTags& current,
                               const QString& fileStem, const QString& folderName);

// Whether `year` is what the folder's name says: the whole name is a base-10 integer (optional
// sign, ASCII digits, within 64 bits) equal to the year and between 1950 and 2100.
bool isYearFromFolderName(std::optional<qint64> year, const QString& folderName);

}  // namespace quelto::import
