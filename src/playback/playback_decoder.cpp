/*
 * Turns the first audio stream of a file into interleaved float frames at one fixed rate and in
 * mono or stereo. Opening settles that output format; after it, read() copies from a small buffer
 * which refill() tops up by taking packets from the container, frames from the codec and samples
 * from the converter. A seek moves the container, empties what those stages still hold and leaves
 * a target, from which the next decoded frame works out how much audio to discard. No lock guards
 * this state, so reads and seeks must not overlap.
 */
#include "playback/playback_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/audio_stream_open.h"
#include "analysis/ffmpeg_handles.h"
#include "platform/ffmpeg_library.h"

namespace quelto::playback {

namespace {

// Failed packets and failed frames share one count, which a decoded frame sets back to 0. With 50,
// damage of up to 50 failures in a row is skipped over and the 51st ends the read with an error.
constexpr int kMaxConsecutiveFailures = 50;

using ffmpeg::CodecFreer;
using ffmpeg::FrameFreer;
using ffmpeg::PacketFreer;
using ffmpeg::ResamplerFreer;

using ffmpeg::errorText;

Error decodeError(const QString& what, int code)
{
    return Error{QStringLiteral("playback"), code, what + QStringLiteral(": ") + errorText(code),
                 false};
}

Error decodeError(const QString& message)
{
    return Error{QStringLiteral("playback"), 0, message, false};
}

}  // namespace

// The format is fixed once openStream() has succeeded; a change of rate, sample format or layout
// within the stream is absorbed by making a new converter, so the reader never sees it.
struct PlaybackDecoder::Impl {
    FormatContextPtr container;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler;
    std::unique_ptr<AVPacket, PacketFreer> packet{ffmpeg::av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFreer> frame{ffmpeg::av_frame_alloc()};
    int streamIndex = -1;
    Format format;
    AVChannelLayout outLayout{};
    // The input the converter was made for.
    int inRate = 0;
    int inSampleFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout inLayout{};
    AVChannelLayout inLayoutSeen{};  // as the frames carry it, to tell a change

    // Converted samples not yet handed out. The position counts floats, not frames, and moves in
    // whole frames: in stereo, 10 frames taken put it at 20.
    std::vector<float> pending;
    std::size_t pendingPos = 0;
    // The end passes through three stages in this order: the container has no more packets, the
    // codec has no more frames, the converter has given up its last samples. Audio can still come
    // out until the third is reached.
    bool inputEnded = false;
    bool decoderDrained = false;
    bool resamplerFlushed = false;
    int consecutiveFailures = 0;

    // After a seek: the target, and whether the next frame's time still decides what to drop.
    std::optional<double> seekTarget;
    // Counted in frames at the output rate, and carried over from one decoded frame to the next
    // until it reaches 0.
    std::uint64_t dropFrames = 0;

    // A channel layout is a plain C struct that may own an allocated channel map, which no
    // destructor would release.
    ~Impl()
    {
        ffmpeg::av_channel_layout_uninit(&outLayout);
        ffmpeg::av_channel_layout_uninit(&inLayout);
        ffmpeg::av_channel_layout_uninit(&inLayoutSeen);
    }

    Result<void> openStream(const QString& path, std::optional<int> outputRate);
    Result<void> convert(const AVFrame& input);
    Result<bool> refill();
};

// Fills in the container, the codec and the output format, but decodes nothing into the buffer and
// makes no converter: that waits for the first frame, whose own properties decide it.
Result<void> PlaybackDecoder::Impl::openStream(const QString& path, std::optional<int> outputRate)
{
    auto opened = ffmpeg::openFirstAudioStream(path, nullptr, nullptr);
    if (!opened) {
        const ffmpeg::AudioOpenFailure& failure = opened.error();
        return fail(failure.averror != 0 ? decodeError(failure.what, failure.averror)
                                         : decodeError(failure.what));
    }
    // Checked after the open: without the FFmpeg libraries the packet and frame are missing
    // too, and the open names the cause.
    if (!packet || !frame) {
        return fail(decodeError(QStringLiteral("out of memory")));
    }
    container = std::move(opened->container);
    codec = std::move(opened->codec);
    streamIndex = opened->streamIndex;
    AVFormatContext* ctx = container.get();
    AVStream* stream = ctx->streams[streamIndex];
    // Mono stays mono and everything else becomes stereo, so a 6-channel file is mixed down to 2
    // by the converter.
    format.channels = codec->ch_layout.nb_channels == 1 ? 1 : 2;
    ffmpeg::av_channel_layout_default(&outLayout, format.channels);
    // An absent, zero or negative request keeps the file's own rate.
    format.sampleRate = outputRate && *outputRate > 0 ? *outputRate : codec->sample_rate;
    // The player holds its position to this length: a guess from the bit rate, which may be
    // far too short, would stop the position while the audio plays on.
    format.durationSeconds = ffmpeg::statedSeconds(*ctx, *stream, false).value_or(0);
    // A length of 0 stands for unknown here, and the engine then does not limit its position.
    return {};
}

// Appends the converted frame to the pending samples. On failure they are left at the length they
// had before.
Result<void> PlaybackDecoder::Impl::convert(const AVFrame& input)
{
    // The comparison uses the layout as the frames carry it. Comparing with the layout given to
    // the converter would find a difference at each frame of unspecified order, since a default
    // layout replaced it, and would rebuild the converter every time. A missing converter, as
    // after a seek, also counts as a change.
    const bool sameInput = resampler && inRate == input.sample_rate &&
                           inSampleFormat == input.format &&
                           ffmpeg::av_channel_layout_compare(&inLayoutSeen, &input.ch_layout) == 0;
    if (!sameInput) {
        inRate = input.sample_rate;
        inSampleFormat = input.format;
        ffmpeg::av_channel_layout_uninit(&inLayoutSeen);
        ffmpeg::av_channel_layout_copy(&inLayoutSeen, &input.ch_layout);
        ffmpeg::av_channel_layout_uninit(&inLayout);
        if (input.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            ffmpeg::av_channel_layout_check(&input.ch_layout) == 0) {
            ffmpeg::av_channel_layout_default(&inLayout, input.ch_layout.nb_channels);
        } else {
            ffmpeg::av_channel_layout_copy(&inLayout, &input.ch_layout);
        }
        SwrContext* ctx = nullptr;
        int rc = ffmpeg::swr_alloc_set_opts2(&ctx, &outLayout, AV_SAMPLE_FMT_FLT, format.sampleRate,
                                             &inLayout, static_cast<AVSampleFormat>(inSampleFormat),
                                             inRate, 0, nullptr);
        // Owned before it is initialised, so that a failed swr_init still gets the context freed
        // by the reset below.
        resampler.reset(ctx);
        resamplerFlushed = false;
        if (rc >= 0) {
            rc = ffmpeg::swr_init(ctx);
        }
        if (rc < 0) {
            resampler.reset();
            return fail(decodeError(QStringLiteral("converter"), rc));
        }
    }
    // An upper bound that includes samples the converter already holds. The buffer grows by this
    // much first and is cut back to what was really written.
    const int room = ffmpeg::swr_get_out_samples(resampler.get(), input.nb_samples);
    if (room < 0) {
        return fail(decodeError(QStringLiteral("converter"), room));
    }
    const auto channels = static_cast<std::size_t>(format.channels);
    const std::size_t base = pending.size();
    pending.resize(base + static_cast<std::size_t>(room) * channels);
    // Packed float output has a single plane, so one pointer is enough for both channels.
    auto* out = reinterpret_cast<uint8_t*>(pending.data() + base);
    const int got =
        ffmpeg::swr_convert(resampler.get(), &out, room,
                            const_cast<const uint8_t**>(input.extended_data), input.nb_samples);
    if (got < 0) {
        pending.resize(base);
        return fail(decodeError(QStringLiteral("converter"), got));
    }
    pending.resize(base + static_cast<std::size_t>(got) * channels);
    return {};
}

// Loops until at least one unread frame is pending and returns true, or returns false at the end
// of the audio. After the end it keeps returning false until a seek clears the flags.
Result<bool> PlaybackDecoder::Impl::refill()
{
    const auto channels = static_cast<std::size_t>(format.channels);
    while (pendingPos >= pending.size()) {
        // Emptied before anything is converted, so the buffer then holds the output of one decoded
        // frame alone; the dropping after a seek relies on this.
        pending.clear();
        pendingPos = 0;
        if (decoderDrained) {
            // A rate converter holds back a few milliseconds until it is told the input ended.
            if (resampler && !resamplerFlushed) {
                constexpr int kRoom = 4096;
                pending.resize(static_cast<std::size_t>(kRoom) * channels);
                auto* out = reinterpret_cast<uint8_t*>(pending.data());
                const int got = ffmpeg::swr_convert(resampler.get(), &out, kRoom, nullptr, 0);
                pending.resize(static_cast<std::size_t>(std::max(got, 0)) * channels);
                // Repeated until a pass yields nothing, so a remainder larger than 4096 frames
                // also comes out. An error counts as flushed, which keeps the loop from running
                // forever.
                resamplerFlushed = got <= 0;
                continue;
            }
            return false;
        }
        int rc = ffmpeg::avcodec_receive_frame(codec.get(), frame.get());
        if (rc == 0) {
            consecutiveFailures = 0;
            if (seekTarget) {
                // The first frame after a seek says how much lies before the target.
                const std::int64_t ts = frame->best_effort_timestamp;
                const AVRational base = container->streams[streamIndex]->time_base;
                const double start = ts == AV_NOPTS_VALUE ? *seekTarget
                                                          : static_cast<double>(ts) * av_q2d(base);
                // With a target of 1.0 s and a first frame starting at 0.98 s, 0.02 s at 48000 Hz
                // makes 960 frames to drop. A frame without a timestamp, or one starting after the
                // target, gives 0.
                const double before = std::max(*seekTarget - start, 0.0);
                dropFrames = static_cast<std::uint64_t>(std::llround(before * format.sampleRate));
                seekTarget.reset();
            }
            auto converted = convert(*frame);
            ffmpeg::av_frame_unref(frame.get());
            if (!converted) {
                return fail(converted.error());
            }
            if (dropFrames > 0) {
                const std::size_t have = pending.size() / channels;
                const std::size_t drop = static_cast<std::size_t>(
                    std::min<std::uint64_t>(dropFrames, have));
                // If 1024 frames came out and 960 are to go, reading starts at frame 960 and 64
                // remain. If all of them are dropped, the position equals the size and the loop
                // decodes the next frame.
                pendingPos = drop * channels;
                dropFrames -= drop;
            }
            continue;
        }
        if (rc == AVERROR_EOF) {
            decoderDrained = true;
            continue;
        }
        if (rc != AVERROR(EAGAIN)) {
            if (++consecutiveFailures > kMaxConsecutiveFailures) {
                return fail(decodeError(QStringLiteral("decode"), rc));
            }
            continue;
        }
        // The codec wants more input but there is none left, so it is treated as drained;
        // otherwise the loop would go back to reading the ended container.
        if (inputEnded) {
            decoderDrained = true;
            continue;
        }
        rc = ffmpeg::av_read_frame(container.get(), packet.get());
        if (rc == AVERROR_EOF) {
            inputEnded = true;
            // The null packet tells the codec that the input is over, so that it hands out the
            // frames it still holds back before reporting its end.
            ffmpeg::avcodec_send_packet(codec.get(), nullptr);
            continue;
        }
        if (rc < 0) {
            return fail(decodeError(QStringLiteral("read"), rc));
        }
        // Packets of other streams, such as a cover picture, are read and thrown away.
        if (packet->stream_index == streamIndex) {
            rc = ffmpeg::avcodec_send_packet(codec.get(), packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN) && ++consecutiveFailures > kMaxConsecutiveFailures) {
                ffmpeg::av_packet_unref(packet.get());
                return fail(decodeError(QStringLiteral("decode"), rc));
            }
        }
        ffmpeg::av_packet_unref(packet.get());
    }
    return true;
}

PlaybackDecoder::PlaybackDecoder(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

PlaybackDecoder::~PlaybackDecoder() = default;

// The object is made only after the stream has opened, so the other methods use the container and
// codec without checking them. The engine may open a file twice: a 44100 Hz file on an output
// running at 48000 is opened again with that rate.
Result<std::unique_ptr<PlaybackDecoder>> PlaybackDecoder::open(const QString& path,
                                                               std::optional<int> outputRate)
{
    auto impl = std::make_unique<Impl>();
    if (auto opened = impl->openStream(path, outputRate); !opened) {
        return fail(opened.error());
    }
    return std::unique_ptr<PlaybackDecoder>(new PlaybackDecoder(std::move(impl)));
}

const PlaybackDecoder::Format& PlaybackDecoder::format() const { return m_impl->format; }

// Needs room for maxFrames times the channel count in floats. It gathers across several refills,
// so a count below maxFrames means the end or an error was met, and 0 for a non-zero request means
// the end.
Result<std::size_t> PlaybackDecoder::read(float* out, std::size_t maxFrames)
{
    Impl& d = *m_impl;
    const auto channels = static_cast<std::size_t>(d.format.channels);
    std::size_t filled = 0;
    while (filled < maxFrames) {
        auto more = d.refill();
        if (!more) {
            if (filled > 0) {
                return filled;  // the error comes back with the next read
            }
            return fail(more.error());
        }
        if (!*more) {
            break;
        }
        const std::size_t frames =
            std::min((d.pending.size() - d.pendingPos) / channels, maxFrames - filled);
        std::memcpy(out + filled * channels, d.pending.data() + d.pendingPos,
                    frames * channels * sizeof(float));
        d.pendingPos += frames * channels;
        filled += frames;
    }
    return filled;
}

// Only positions the container and records the target; the exact start is found by the next
// refill(). Negative and non-finite times become 0, while a time past the end is not limited here.
Result<void> PlaybackDecoder::seek(double seconds)
{
    Impl& d = *m_impl;
    const double target = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    const AVRational base = d.container->streams[d.streamIndex]->time_base;
    // Rounded down and sought backwards, so as to land at or before the target: audio before it
    // can be dropped, audio after it could not be recovered.
    const auto timestamp = static_cast<std::int64_t>(std::floor(target / av_q2d(base)));
    int rc =
        ffmpeg::av_seek_frame(d.container.get(), d.streamIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        // Where the container cannot seek to the target, decoding restarts at the beginning with
        // the target kept. For 10 s at 44100 Hz, the first 441000 frames are then decoded and
        // dropped.
        rc = ffmpeg::av_seek_frame(d.container.get(), d.streamIndex, 0, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            return fail(decodeError(QStringLiteral("seek"), rc));
        }
    }
    // Reached only once a seek has succeeded, so a failed one keeps the pending samples. The flush
    // discards frames from the old position and also lets a codec that had reached its end accept
    // packets again.
    ffmpeg::avcodec_flush_buffers(d.codec.get());
    // Dropped rather than kept, because it may hold samples from before the jump, which would be
    // heard at the new position.
    d.resampler.reset();
    d.pending.clear();
    d.pendingPos = 0;
    d.inputEnded = false;
    d.decoderDrained = false;
    d.resamplerFlushed = false;
    d.consecutiveFailures = 0;
    d.seekTarget = target;
    d.dropFrames = 0;
    return {};
}

}  // namespace quelto::playback
