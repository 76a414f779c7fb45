#pragma once

#include <memory>

#include "analysis/audio_source.h"

namespace quelto::analysis {

// Decodes the first audio stream of a file with the FFmpeg libraries into interleaved floats
// at the stream's own rate and channel layout (no resampling, no mixing). Should the format
// change inside the stream, later frames are converted to the format of the first.
// The FFmpeg libraries stay inside this class.
class AudioDecoder final : public AudioSource {
public:
    // Opens path (read through FFmpeg's file protocol) and its decoder. The interrupt check is
    // installed as the I/O interrupt callback and asked between packets.
    static Result<std::unique_ptr<AudioSource>, DecodeError> open(const QString& path,
                                                                  const InterruptCheck& interrupt);

    ~AudioDecoder() override;

    StreamFormat format() const override;
    Result<std::size_t, DecodeError> read(float* out, std::size_t maxFrames) override;

    struct Impl;

private:
    explicit AudioDecoder(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> m_impl;
};

}  // namespace quelto::analysis
