#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include "import/track_metadata.h"

// The tags of a non-FLAC file as the tag layer hands them over, and the rules that merge them
// with the file name and folder name into a TrackMetadata. No file access here: the tag layer
// (taglib_reader) fills MediaTags, the durations come from media_file_info.
namespace quelto::import {

enum class CommonKey { Title, Artist, AlbumName, Type, Artwork };

// One item of the format-independent view of a file's tags, in file order.
struct CommonItem {
    CommonKey key = CommonKey::Title;
    std::optional<QString> text;      // the four text keys
    std::optional<QByteArray> data;   // artwork: the picture as stored
};

// One item of a format's own list: an ID3 frame ("id3/TBPM") or an iTunes atom ("tmpo", "©day").
struct FormatItem {
    QString identifier;
    std::optional<QString> text;
    std::optional<double> number;
};

struct MediaTags {
    QList<CommonItem> common;
    // Present when the file carries that kind of metadata (possibly with no items).
    std::optional<QList<FormatItem>> id3;
    std::optional<QList<FormatItem>> itunes;
    // An MP3's length as its Xing, Info or VBRI header states it (a frame count, so exact); absent
    // for other files and for MP3s without such a header, whose length only the packets tell.
    std::optional<double> headerDurationSeconds;
};

// Builds the metadata of a non-FLAC file: first usable common item per key, then the ID3 pass
// (BPM, key, label, year, track number, genre when the common items gave none, remixers), then
// the iTunes pass (BPM from "tmpo", year from "©day"), then the fallbacks from the file name
// (title, artist, BPM, key, store id) and the folder name (year). mixType stays absent.
TrackMetadata mergeMediaTags(const MediaTags& tags, const QString& filePath,
                             std::optional<qint64> fileSize, std::optional<double> durationSeconds);

}  // namespace quelto::import
