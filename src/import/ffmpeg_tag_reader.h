#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>

#include "import/track_metadata.h"
#include "platform/cancel_token.h"
#include "platform/result.h"

// FLAC files are read by running the ffmpeg executable: its description of the input on
// standard error gives the tags, a second run copies the embedded picture to standard output.
namespace quelto::import {

// Where ffmpeg is, asked again before every run; nothing when there is none.
using FfmpegLookup = std::function<std::optional<QString>()>;

// Looks ffmpeg up in the standard places (beside the application, $QUELTO_FFMPEG, PATH).
FfmpegLookup systemFfmpegLookup();

// Time limit and kill grace of each ffmpeg run; tests shorten them.
struct FfmpegLimits {
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    std::chrono::milliseconds killGrace{std::chrono::seconds(5)};
};

// The first "Metadata:" block of ffmpeg's error output: indented "name : value" lines, keys
// lower-cased, the last of equal keys winning. Ends at a "Duration:", "Stream " or "Input #"
// line or at the first line that is not indented.
QHash<QString, QString> parseFFmpegTags(const QString& errorOutput);

// The metadata of a FLAC file from its tag map, its file name (title and store id when the tags
// lack them), its size and the audio stream's duration. No track number, artwork or mix type.
// `cancel` stops the duration read (the duration is then absent).
TrackMetadata buildFlacMetadata(const QHash<QString, QString>& tags, const QString& path,
                                const CancelToken& cancel = {});

// The raw file name (without extension) as title and the file's size; nothing else.
TrackMetadata fallbackMetadata(const QString& path);

// The whole FLAC read: tag run, parse, build, artwork run. Fails when ffmpeg cannot be found
// (MetadataErrorCode::FfmpegNotFound), cannot be started, or `cancel` fires during the tag run
// (it stops the ffmpeg run at once) or before the artwork run.
// A tag run that overruns its time limit, or whose output is not UTF-8, gives fallbackMetadata.
// ffmpeg prints at most 255 bytes of each line of a tag value; a character it cut in two there
// is dropped and does not count as output that is not UTF-8, so a long tag never costs the
// rest of the metadata.
Result<TrackMetadata> readFlac(const QString& path, const FfmpegLookup& lookUpFfmpeg,
                               const CancelToken& cancel = {}, const FfmpegLimits& limits = {});

// The embedded picture as ffmpeg copies it out, or nothing (no picture, no ffmpeg, any failure).
std::optional<QByteArray> extractFlacArtwork(const QString& path, const FfmpegLookup& lookUpFfmpeg,
                                             const CancelToken& cancel = {}, const FfmpegLimits& limits = {});

}  // namespace quelto::import
