#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <QString>

#include "platform/result.h"

namespace quelto::playback {

// Decodes the first audio stream of a file with the FFmpeg libraries into interleaved 32-bit
// floats for the player: mono stays mono, everything else is mixed to stereo, and the rate is
// converted when the output asks for another. Seeks are exact: it seeks back to a point before
// the target, then decodes and drops frames up to it. Used from one thread at a time; the
// FFmpeg libraries stay inside.
class PlaybackDecoder {
public:
    struct Format {
        int sampleRate = 0;
        int channels = 0;
        double durationSeconds = 0;  // 0 when unknown or only guessed from the bit rate
    };

    // Opens `path`; `outputRate` (when set) is the rate to deliver, else the stream's own.
    static Result<std::unique_ptr<PlaybackDecoder>> open(const QString& path,
                                                         std::optional<int> outputRate = {});
    ~PlaybackDecoder();

    const Format& format() const;
    // Up to `maxFrames` frames into `out`; fewer only at the end (0 once it is over).
    Result<std::size_t> read(float* out, std::size_t maxFrames);
    // Moves to `seconds` exactly (clamped at 0); the next read starts there.
    Result<void> seek(double seconds);

    struct Impl;

private:
    explicit PlaybackDecoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

}  // namespace quelto::playback
