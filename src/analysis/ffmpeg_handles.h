#pragma once

#include <memory>
#include <optional>

#include "platform/ffmpeg_library.h"

// Owners of the FFmpeg objects a decoder holds (errorText is in platform/ffmpeg_library.h). Only
// for the files that decode with the FFmpeg libraries (the analysis decoder and the player's).
namespace quelto::ffmpeg {

struct CodecFreer {
    void operator()(AVCodecContext* c) const { ffmpeg::avcodec_free_context(&c); }
};
struct ResamplerFreer {
    void operator()(SwrContext* c) const { ffmpeg::swr_free(&c); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { ffmpeg::av_packet_free(&p); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { ffmpeg::av_frame_free(&f); }
};

// The length a file states for its audio stream, in seconds: the stream's own duration, else
// the container's. None when it states none, and, unless `takeGuess`, when the length is only
// libavformat's guess from the bit rate.
inline std::optional<double> statedSeconds(const AVFormatContext& container, const AVStream& stream,
                                           bool takeGuess)
{
    if (!takeGuess && durationIsBitRateGuess(container)) {
        return std::nullopt;
    }
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
        return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
    }
    if (container.duration != AV_NOPTS_VALUE && container.duration > 0) {
        return static_cast<double>(container.duration) / AV_TIME_BASE;
    }
    return std::nullopt;
}

using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

}  // namespace quelto::ffmpeg
