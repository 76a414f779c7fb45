#pragma once

#include <memory>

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

using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

}  // namespace quelto::ffmpeg
