#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace quelto::import {

// What one audio file says about itself. Every field is optional: absent means the file does
// not say. Readers never fill mixType; the metadata reader's tail does.
struct TrackMetadata {
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<QString> label;
    std::optional<QString> genre;
    std::optional<qint64> year;
    std::optional<double> bpm;
    std::optional<QString> musicalKey;  // as written in the file, not normalised
    std::optional<double> durationSeconds;
    std::optional<qint64> trackNumber;
    std::optional<qint64> fileSize;
    std::optional<QByteArray> artworkJPEGData;
    std::optional<QString> mixType;
    std::optional<QString> storeId;
    std::optional<QString> remixers;

    bool operator==(const TrackMetadata&) const = default;
};

}  // namespace quelto::import
