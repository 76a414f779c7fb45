#pragma once

#include <optional>

#include <QString>
#include <QtGlobal>

#include "platform/cancel_token.h"
#include "platform/ffmpeg_library.h"
#include "platform/result.h"

// Size and playing time of one media file. Durations come from libavformat: the container's
// duration (what the file as a whole reports) and the audio stream's own length. Where
// libavformat only guesses them from the bit rate (an MP3 of varying bit rate without a Xing or
// VBRI header, whose guess may be several times too long), they come from a scan of the audio
// packets instead (demuxed, not decoded).
namespace quelto::import {

// Nothing when the file system cannot tell.
std::optional<qint64> fileSizeOf(const QString& path);

// The container's duration in seconds; nothing inside the result when the container does not
// know it (an indefinite duration). Fails when the file cannot be opened as media, and with the
// cancellation error when `cancel` fires while libavformat reads.
Result<std::optional<double>> containerDuration(const QString& path, const CancelToken& cancel = {});

// The best audio stream's length (frames over sample rate), in seconds. Nothing when the file
// cannot be opened, has no audio stream, or its length or sample rate is not above 0.
std::optional<double> audioFileDuration(const QString& path, const CancelToken& cancel = {});

// The container's duration when it is above 0, else audioFileDuration. Never fails.
std::optional<double> assetDuration(const QString& path);

using ffmpeg::durationIsBitRateGuess;

// The length in seconds of stream `streamIndex` of an opened file whose stream information has
// been read, from the durations of its packets, read to the end of the file. Nothing when no
// packet tells its duration, or once `cancel` fires. Leaves the file read to its end.
std::optional<double> scannedStreamSeconds(AVFormatContext& context, int streamIndex,
                                           const CancelToken& cancel);

}  // namespace quelto::import
