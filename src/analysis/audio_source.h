#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <QString>

#include "analysis/analyzer.h"
#include "platform/result.h"

namespace quelto::analysis {

// Why a file could not be decoded. Stable codes: services map them to their own errors.
enum class DecodeErrorCode {
    OpenFailed = 1,          // the file cannot be read or is no media file we know (corrupt)
    NoAudioStream = 2,       // a media file without any audio stream
    DecoderUnavailable = 3,  // the audio stream's decoder is missing or does not start
    DecodeFailed = 4,        // reading or decoding the stream failed
    Interrupted = 5,         // stopped by its interrupt check (time limit or cancel)
};

struct DecodeError {
    DecodeErrorCode code = DecodeErrorCode::DecodeFailed;
    QString detail;  // the decoder's own words, for the log
};

// Asked by a blocking decoder between (and, where the I/O layer allows, during) reads;
// true makes the pending call give up with DecodeErrorCode::Interrupted.
using InterruptCheck = std::function<bool()>;

// A stream of interleaved float frames at the file's own rate and channel count.
// Used from one thread at a time.
class AudioSource {
public:
    virtual ~AudioSource() = default;

    virtual StreamFormat format() const = 0;

    // Fills out with up to maxFrames frames (format().channels floats each). Returns the number
    // written, fewer than maxFrames only at the end of the stream (0 once it is over). An error
    // after some frames were written is held back and returned by the next call.
    virtual Result<std::size_t, DecodeError> read(float* out, std::size_t maxFrames) = 0;
};

using SourceOpener = std::function<Result<std::unique_ptr<AudioSource>, DecodeError>(
    const QString& path, const InterruptCheck& interrupt)>;

}  // namespace quelto::analysis
