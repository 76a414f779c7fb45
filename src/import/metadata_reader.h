#pragma once

#include <chrono>

#include <QString>

#include "import/ffmpeg_tag_reader.h"
#include "import/track_metadata.h"
#include "platform/cancel_token.h"
#include "platform/result.h"

namespace quelto {
class Preferences;
}

namespace quelto::import {

inline constexpr std::chrono::seconds kMediaReadDeadline{30};

// Reads what one audio file says about itself into a TrackMetadata. FLAC files go through the
// ffmpeg executable; every other file through libavformat (durations) and TagLib (tags and
// artwork), under a 30 s deadline. Both end the same way: the mix type from the title (when
// "autoExtractMixType" is on) and the remixer names normalised.
//
// Holds no state of its own besides what it is given, so one reader may serve any number of
// threads at once. Every call blocks: run it on a worker thread. Never touches the database.
class MetadataReader {
public:
    // `preferences` may be null (the mix-type setting then counts as on); it must outlive the
    // reader. `lookUpFfmpeg` is asked before every ffmpeg run; systemFfmpegLookup() in the app.
    MetadataReader(FfmpegLookup lookUpFfmpeg, const Preferences* preferences);

    // Fails for FLAC when ffmpeg is missing or cannot be started, and for other files when
    // libavformat cannot open the file, TagLib cannot open it, or the read overruns its deadline
    // (timeoutError, see isTimeout). Cancelling `cancel` ends a running read with the
    // cancellation error.
    [[nodiscard]] Result<TrackMetadata> extract(const QString& path, const CancelToken& cancel = {}) const;

    // The non-FLAC read without the deadline; the mix-type and remixer steps are not applied.
    [[nodiscard]] Result<TrackMetadata> readWithMediaLayer(const QString& path,
                                                           const CancelToken& cancel = {}) const;

    // Sets the deadline of the non-FLAC read; tests shorten it.
    void setMediaReadDeadline(std::chrono::milliseconds deadline) { m_mediaReadDeadline = deadline; }
    // Sets the limits of the ffmpeg runs of a FLAC read; tests shorten them.
    void setFfmpegLimits(const FfmpegLimits& limits) { m_ffmpegLimits = limits; }

private:
    Result<TrackMetadata> extractWithMediaLayer(const QString& path, const CancelToken& cancel) const;
    bool autoExtractMixType() const;

    FfmpegLookup m_lookUpFfmpeg;
    const Preferences* m_preferences = nullptr;
    std::chrono::milliseconds m_mediaReadDeadline = kMediaReadDeadline;
    FfmpegLimits m_ffmpegLimits;
};

// A file's length as the import stores it: what the file states (a FLAC's STREAMINFO, an MP3's
// Xing, Info or VBRI header, the container's duration), counted from the packets where
// libavformat only guesses it from the bit rate; the probe's length for a file libavformat
// cannot time that way; none when nothing tells it. Blocks; never touches the database.
std::optional<double> importedLength(const QString& path, const CancelToken& cancel = {});

}  // namespace quelto::import
