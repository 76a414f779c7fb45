/*
 * Decodes the first audio stream of a file into interleaved floats at the stream's own rate and
 * channel count, on demand. read() copies out of a buffer of converted frames and calls refill()
 * when that is used up; refill() takes packets from the container through the codec, and convert()
 * passes each decoded frame through the resampler into the buffer. All of this works on one Impl,
 * whose address FFmpeg holds for the interrupt check, so it stays at one place on the heap. The
 * calls share one read position and take no lock.
 */
#include "analysis/audio_decoder.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "analysis/audio_stream_open.h"
#include "analysis/ffmpeg_handles.h"
#include "platform/ffmpeg_library.h"

namespace quelto::analysis {

namespace {

// Packets in a row that may fail to decode before the stream counts as undecodable; single
// damaged packets are skipped.
constexpr int kMaxConsecutiveFailures = 50;

using ffmpeg::CodecFreer;
using ffmpeg::FrameFreer;
using ffmpeg::PacketFreer;
using ffmpeg::ResamplerFreer;

// Owns an AVChannelLayout (which may hold allocated memory for custom orders).
class ChannelLayout {
public:
    ChannelLayout() = default;
    // Two copies would both free the same custom channel map.
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    ~ChannelLayout() { ffmpeg::av_channel_layout_uninit(&m_layout); }

    // A copy of layout; the default layout for its channel count when its order is unknown.
    void assign(const AVChannelLayout& layout)
    {
        // av_channel_layout_default() overwrites without freeing, so the old content goes first.
        // This also means that layout must not be the object's own: it would be emptied before it
        // is read.
        ffmpeg::av_channel_layout_uninit(&m_layout);
        // The check gives 0 for an invalid layout. An unspecified layout of 2 channels becomes
        // stereo.
        if (layout.order == AV_CHANNEL_ORDER_UNSPEC ||
            ffmpeg::av_channel_layout_check(&layout) == 0) {
            ffmpeg::av_channel_layout_default(&m_layout, layout.nb_channels);
        } else {
            ffmpeg::av_channel_layout_copy(&m_layout, &layout);
        }
    }

    const AVChannelLayout* get() const { return &m_layout; }
    bool operator==(const AVChannelLayout& other) const
    {
        return ffmpeg::av_channel_layout_compare(&m_layout, &other) == 0;
    }

private:
    AVChannelLayout m_layout{};
};

using ffmpeg::errorText;

int interruptCallback(void* opaque);

}  // namespace

struct AudioDecoder::Impl {
    // Declared before container and so destroyed after it: closing the container may still ask the
    // interrupt check.
    InterruptCheck interrupt;
    FormatContextPtr container;
    std::unique_ptr<AVCodecContext, CodecFreer> codec;
    std::unique_ptr<SwrContext, ResamplerFreer> resampler;
    // Either allocation may give null; openStream() checks both.
    std::unique_ptr<AVPacket, PacketFreer> packet{ffmpeg::av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFreer> frame{ffmpeg::av_frame_alloc()};
    int streamIndex = -1;
    // Set once by openStream(). Frames that differ from it later in the stream are converted to
    // it, so callers see one format throughout.
    StreamFormat format;
    ChannelLayout outLayout;

    // The input format the resampler was set up for.
    int inRate = 0;
    int inSampleFormat = AV_SAMPLE_FMT_NONE;
    ChannelLayout inLayout;

    // Converted frames not yet handed out, and the read position in floats.
    std::vector<float> pending;
    std::size_t pendingPos = 0;

    bool inputEnded = false;      // the flush packet was sent
    bool decoderDrained = false;  // the decoder has given its last frame
    // Belongs to the present resampler: convert() clears it when it sets up a new one.
    bool resamplerFlushed = false;
    // An error met after read() had already copied frames; the next read() reports it.
    std::optional<DecodeError> heldError;
    // Counts over the whole stream and is not reset, unlike consecutiveFailures, which goes back
    // to 0 with each decoded frame.
    int failures = 0;
    int consecutiveFailures = 0;
    QString lastFailure;
    std::uint64_t framesConverted = 0;

    // Without a check set, nothing counts as interrupted.
    bool interrupted() const { return interrupt && interrupt(); }

    DecodeError failure(DecodeErrorCode code, int rc, const QString& what) const
    {
        // An interrupted call may come back with some other error code, so the check is asked as
        // well; interruption wins over the code passed in.
        if (rc == AVERROR_EXIT || interrupted()) {
            return {DecodeErrorCode::Interrupted, what + QStringLiteral(": interrupted")};
        }
        return {code, what + QStringLiteral(": ") + errorText(rc)};
    }

    Result<void, DecodeError> openStream(const QString& path);
    Result<void, DecodeError> convert(const AVFrame& input);
    Result<void, DecodeError> flushResampler();
    Result<bool, DecodeError> refill();
};

namespace {

int interruptCallback(void* opaque)
{
    // FFmpeg polls this while it blocks on input; a result other than 0 makes it give up.
    return static_cast<const AudioDecoder::Impl*>(opaque)->interrupted() ? 1 : 0;
}

}  // namespace

Result<void, DecodeError> AudioDecoder::Impl::openStream(const QString& path)
{
    using Stage = ffmpeg::AudioOpenFailure::Stage;
    auto opened = ffmpeg::openFirstAudioStream(path, &interruptCallback, this);
    if (!opened) {
        const ffmpeg::AudioOpenFailure& cause = opened.error();
        const DecodeErrorCode code = cause.stage == Stage::NoAudioStream ? DecodeErrorCode::NoAudioStream
                                     : cause.stage == Stage::Decoder ? DecodeErrorCode::DecoderUnavailable
                                                                     : DecodeErrorCode::OpenFailed;
        // With averror at 0 there is no FFmpeg code to put into words, so the stage's own text
        // stands alone.
        return fail(cause.averror != 0 ? failure(code, cause.averror, cause.what)
                                       : DecodeError{code, cause.what});
    }
    // Checked after the open: without the FFmpeg libraries the packet and frame are missing
    // too, and the open names the cause.
    if (!packet || !frame) {
        return fail(DecodeError{DecodeErrorCode::OpenFailed, QStringLiteral("out of memory")});
    }
    // Taken over only after the checks; on an earlier return, opened still owns both and releases
    // them.
    container = std::move(opened->container);
    codec = std::move(opened->codec);
    streamIndex = opened->streamIndex;
    AVFormatContext* ctx = container.get();
    AVStream* stream = ctx->streams[streamIndex];

    // The output keeps the codec's rate and layout, so for frames that match them the converter
    // changes only the sample format.
    outLayout.assign(codec->ch_layout);
    format.sampleRate = codec->sample_rate;
    format.channels = codec->ch_layout.nb_channels;
    // A guess is checked against the frames decoded by the analyzers that need the length;
    // where it is right (a constant bit rate) it spares them a second read.
    format.durationSeconds = ffmpeg::statedSeconds(*ctx, *stream, true);
    format.durationIsEstimate = ffmpeg::durationIsBitRateGuess(*ctx);
    return {};
}

Result<void, DecodeError> AudioDecoder::Impl::convert(const AVFrame& input)
{
    const bool sameInput = resampler && inRate == input.sample_rate &&
                           inSampleFormat == input.format && inLayout == input.ch_layout;
    if (!sameInput) {
        // Drains the old converter before it is replaced, so that its last samples are kept and
        // stand in pending ahead of those in the new input format.
        if (auto flushed = flushResampler(); !flushed) {
            return flushed;
        }
        inRate = input.sample_rate;
        inSampleFormat = input.format;
        inLayout.assign(input.ch_layout);
        SwrContext* ctx = nullptr;
        // FFmpeg 5.1 takes the layouts as non-const pointers; it only reads them.
        int rc = ffmpeg::swr_alloc_set_opts2(
            &ctx, const_cast<AVChannelLayout*>(outLayout.get()), AV_SAMPLE_FMT_FLT,
            format.sampleRate, const_cast<AVChannelLayout*>(inLayout.get()),
            static_cast<AVSampleFormat>(inSampleFormat), inRate, 0, nullptr);
        // Ownership is taken before rc is looked at, so the context is freed on the failure path
        // too.
        resampler.reset(ctx);
        if (rc >= 0) {
            rc = ffmpeg::swr_init(ctx);
        }
        if (rc < 0) {
            // An empty resampler makes sameInput false, so a later frame starts a new set-up
            // instead of using a converter that failed to initialise.
            resampler.reset();
            return fail(failure(DecodeErrorCode::DecodeFailed, rc, QStringLiteral("converter")));
        }
        resamplerFlushed = false;
    }

    // An upper bound that includes samples the converter still holds. Pending grows by it and is
    // then cut to what arrived: with 2 channels, a bound of 1056 adds 2112 floats, and 1024 frames
    // converted leave 2048.
    const int room = ffmpeg::swr_get_out_samples(resampler.get(), input.nb_samples);
    if (room < 0) {
        return fail(failure(DecodeErrorCode::DecodeFailed, room, QStringLiteral("converter")));
    }
    const auto channels = static_cast<std::size_t>(format.channels);
    const std::size_t base = pending.size();
    pending.resize(base + static_cast<std::size_t>(room) * channels);
    // Taken after the resize, which may move the buffer. Interleaved output has a single plane, so
    // one pointer is enough.
    auto* out = reinterpret_cast<uint8_t*>(pending.data() + base);
    const int got =
        ffmpeg::swr_convert(resampler.get(), &out, room,
                            const_cast<const uint8_t**>(input.extended_data), input.nb_samples);
    if (got < 0) {
        // Gives the room back, or read() would hand out zeros that were never decoded.
        pending.resize(base);
        return fail(failure(DecodeErrorCode::DecodeFailed, got, QStringLiteral("converter")));
    }
    pending.resize(base + static_cast<std::size_t>(got) * channels);
    framesConverted += static_cast<std::uint64_t>(got);
    return {};
}

// Takes what a resampling converter still holds (nothing when rates match).
Result<void, DecodeError> AudioDecoder::Impl::flushResampler()
{
    if (!resampler || resamplerFlushed) {
        return {};
    }
    // Set before the loop, so later calls return at once, even after a failed flush; refill()
    // comes here again on each call once the decoder is drained.
    resamplerFlushed = true;
    const auto channels = static_cast<std::size_t>(format.channels);
    while (true) {
        const int room = std::max(ffmpeg::swr_get_out_samples(resampler.get(), 0), 0);
        if (room == 0) {
            return {};
        }
        const std::size_t base = pending.size();
        pending.resize(base + static_cast<std::size_t>(room) * channels);
        auto* out = reinterpret_cast<uint8_t*>(pending.data() + base);
        // Null input asks the converter for its held samples. The loop repeats until it has none
        // left, as one call need not give them all.
        const int got = ffmpeg::swr_convert(resampler.get(), &out, room, nullptr, 0);
        // An error counts as 0 frames here, so pending is back at its old size before the error is
        // returned.
        pending.resize(base + static_cast<std::size_t>(std::max(got, 0)) * channels);
        if (got < 0) {
            return fail(failure(DecodeErrorCode::DecodeFailed, got, QStringLiteral("converter")));
        }
        if (got == 0) {
            return {};
        }
        framesConverted += static_cast<std::uint64_t>(got);
    }
}

// Decodes until pending holds frames (true) or the stream is over (false).
Result<bool, DecodeError> AudioDecoder::Impl::refill()
{
    // Notes a failed decode call and lets decoding go on, except when interrupted or at the 51st
    // failure in a row, the first to exceed the limit of 50.
    const auto noteFailure = [this](int rc, const QString& what) -> Result<void, DecodeError> {
        DecodeError error = failure(DecodeErrorCode::DecodeFailed, rc, what);
        if (error.code == DecodeErrorCode::Interrupted) {
            return fail(error);
        }
        ++failures;
        lastFailure = error.detail;
        if (++consecutiveFailures > kMaxConsecutiveFailures) {
            return fail(error);
        }
        return {};
    };

    // Expects read() to have cleared pending. One pass may add nothing, for example when it only
    // feeds a packet, hence the loop.
    while (pending.empty()) {
        if (interrupted()) {
            return fail(DecodeError{DecodeErrorCode::Interrupted, QStringLiteral("interrupted")});
        }
        if (decoderDrained) {
            if (auto flushed = flushResampler(); !flushed) {
                return fail(flushed.error());
            }
            if (!pending.empty()) {
                break;
            }
            // Tells an undecodable stream from an empty one: no frames with failures noted is an
            // error, no frames without failures is a normal end.
            if (framesConverted == 0 && failures > 0) {
                return fail(DecodeError{DecodeErrorCode::DecodeFailed, lastFailure});
            }
            return false;
        }

        // The decoder is asked for frames before it gets another packet, since one packet may
        // yield several frames and the decoder can refuse input while output waits.
        int rc = ffmpeg::avcodec_receive_frame(codec.get(), frame.get());
        if (rc == 0) {
            consecutiveFailures = 0;
            auto converted = convert(*frame);
            // The samples are already in pending, so the frame is released before the error check
            // and both paths are covered.
            ffmpeg::av_frame_unref(frame.get());
            if (!converted) {
                return fail(converted.error());
            }
            continue;
        }
        if (rc == AVERROR_EOF) {
            decoderDrained = true;
            continue;
        }
        // Should the decoder keep returning the same error, the limit in noteFailure() ends the
        // loop.
        if (rc != AVERROR(EAGAIN)) {
            if (auto noted = noteFailure(rc, QStringLiteral("decode")); !noted) {
                return fail(noted.error());
            }
            continue;
        }
        // After the flush packet there is nothing more to feed, so a decoder that still asks for
        // input counts as drained.
        if (inputEnded) {
            decoderDrained = true;
            continue;
        }

        rc = ffmpeg::av_read_frame(container.get(), packet.get());
        if (rc == AVERROR_EOF) {
            inputEnded = true;
            // A null packet starts draining: the decoder gives out the frames it held back, then
            // AVERROR_EOF.
            ffmpeg::avcodec_send_packet(codec.get(), nullptr);
            continue;
        }
        if (rc < 0) {
            // A read error ends the decoding at once; only decode errors are counted and skipped.
            return fail(failure(DecodeErrorCode::DecodeFailed, rc, QStringLiteral("read")));
        }
        if (packet->stream_index == streamIndex) {
            rc = ffmpeg::avcodec_send_packet(codec.get(), packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN)) {
                if (auto noted = noteFailure(rc, QStringLiteral("decode")); !noted) {
                    ffmpeg::av_packet_unref(packet.get());
                    return fail(noted.error());
                }
            }
        }
        // Each packet read holds a reference, including those of other streams, which are dropped
        // undecoded.
        ffmpeg::av_packet_unref(packet.get());
    }
    return true;
}

AudioDecoder::AudioDecoder(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// Defaulted here because deleting m_impl needs the complete Impl.
AudioDecoder::~AudioDecoder() = default;

Result<std::unique_ptr<AudioSource>, DecodeError> AudioDecoder::open(
    const QString& path, const InterruptCheck& interrupt)
{
    auto impl = std::make_unique<Impl>();
    // Set before openStream(), since the open itself already polls it.
    impl->interrupt = interrupt;
    if (auto opened = impl->openStream(path); !opened) {
        return fail(opened.error());
    }
    // Moving the pointer leaves the Impl where it is, so the address given to FFmpeg stays valid.
    return std::unique_ptr<AudioSource>(new AudioDecoder(std::move(impl)));
}

StreamFormat AudioDecoder::format() const { return m_impl->format; }

// Fills out, which must have room for maxFrames times the channel count in floats, from as many
// refills as it takes. Fewer frames than asked mean the end of the stream or an error that the
// next call reports; 0 means the end, or that maxFrames was 0.
Result<std::size_t, DecodeError> AudioDecoder::read(float* out, std::size_t maxFrames)
{
    Impl& d = *m_impl;
    if (d.heldError) {
        DecodeError error = *d.heldError;
        // Reported once; the read after that goes on decoding.
        d.heldError.reset();
        return fail(error);
    }
    const auto channels = static_cast<std::size_t>(d.format.channels);
    std::size_t filled = 0;
    while (filled < maxFrames) {
        if (d.pendingPos < d.pending.size()) {
            const std::size_t frames =
                std::min((d.pending.size() - d.pendingPos) / channels, maxFrames - filled);
            std::memcpy(out + filled * channels, d.pending.data() + d.pendingPos,
                        frames * channels * sizeof(float));
            d.pendingPos += frames * channels;
            filled += frames;
            continue;
        }
        // refill() returns at once if pending is not empty, so it must be cleared first. The
        // vector keeps its capacity for the next frames.
        d.pending.clear();
        d.pendingPos = 0;
        auto more = d.refill();
        if (!more) {
            if (filled == 0) {
                return fail(more.error());
            }
            // Frames already copied are not lost: if 3000 of 4096 are filled when decoding fails,
            // this call returns 3000 and the next one the error.
            d.heldError = more.error();
            break;
        }
        if (!*more) {
            break;
        }
    }
    return filled;
}

}  // namespace quelto::analysis
