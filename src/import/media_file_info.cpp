/*
 * Reads a file's size and works out its playing time through libavformat. containerDuration and
 * audioFileDuration both open the file with openMedia, then prefer a packet scan where the stated
 * duration is only a bit-rate guess. assetDuration asks the first and falls back on the second,
 * opening the file again. The scan moves the read position and discards streams, so each caller
 * runs it on a context of its own.
 */
#include "import/media_file_info.h"

#include <cmath>
#include <memory>

#include <QFileInfo>

#include "platform/ffmpeg_library.h"
#include "platform/local_media_file.h"

namespace quelto::import {

namespace {

struct PacketFreer {
    // av_packet_free wants the address of a pointer and sets it to null; the by-value parameter
    // gives it a local copy to clear.
    void operator()(AVPacket* packet) const { ffmpeg::av_packet_free(&packet); }
};

Error mediaError(const QString& path, int averror)
{
    // Both texts are filled in by one arg() call, so a "%2" inside a file name is not mistaken for
    // the second marker.
    return Error{QStringLiteral("media"), averror,
                 QStringLiteral("Cannot read \u201C%1\u201D as media: %2")
                     .arg(QFileInfo(path).fileName(), ffmpeg::errorText(averror)),
                 false};
}

// Opens the file and reads enough of it to know its audio streams; a cover is neither decoded
// nor read. `cancel` must outlive the context.
Result<FormatContextPtr> openMedia(const QString& path, const CancelToken& cancel)
{
    auto opened = openLocalMediaFile(path, cancel);
    if (!opened) {
        // Cancellation is tested first, since an interrupted open also returns an error and would
        // otherwise be reported as unreadable media.
        return fail(cancel.isCancelled() ? cancellationError() : mediaError(path, opened.error()));
    }
    FormatContextPtr ctx = std::move(*opened);
    // Must come before avformat_find_stream_info, which reads packets to learn about the streams.
    discardWhatIsNotAudio(*ctx);
    const int rc = ffmpeg::avformat_find_stream_info(ctx.get(), nullptr);
    if (rc < 0) {
        return fail(cancel.isCancelled() ? cancellationError() : mediaError(path, rc));
    }
    return ctx;
}

}  // namespace

std::optional<qint64> fileSizeOf(const QString& path)
{
    const QFileInfo info(path);
    // QFileInfo::size() gives 0 for a file that does not exist, which would look the same as an
    // empty file.
    if (!info.exists()) {
        return std::nullopt;
    }
    return info.size();
}

Result<std::optional<double>> containerDuration(const QString& path, const CancelToken& cancel)
{
    auto ctx = openMedia(path, cancel);
    if (!ctx) {
        return fail(ctx.error());
    }
    AVFormatContext& context = **ctx;
    if (durationIsBitRateGuess(context)) {
        const int index =
            ffmpeg::av_find_best_stream(&context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (index >= 0) {
            if (const std::optional<double> scanned = scannedStreamSeconds(context, index, cancel)) {
                return scanned;
            }
        }
        // An empty scan result can mean cancellation or packets without durations. Only the second
        // goes on to the container's own figure, guess though it is.
        if (cancel.isCancelled()) {
            return fail(cancellationError());
        }
    }
    const int64_t duration = context.duration;
    // An unknown duration is a success holding nothing, not a failure, so a caller can still try
    // the audio stream.
    if (duration == AV_NOPTS_VALUE) {
        return std::optional<double>{};
    }
    return std::optional<double>(static_cast<double>(duration) / AV_TIME_BASE);
}

std::optional<double> audioFileDuration(const QString& path, const CancelToken& cancel)
{
    auto ctx = openMedia(path, cancel);
    if (!ctx) {
        return std::nullopt;
    }
    const int index =
        ffmpeg::av_find_best_stream(ctx->get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        return std::nullopt;
    }
    const AVStream* stream = (*ctx)->streams[index];
    const int sampleRate = stream->codecpar->sample_rate;
    double seconds = 0;
    // Sources in order: the scan, the stream's duration in its own time base, then the container's
    // in AV_TIME_BASE units. If none is known, seconds stays 0 and the frame test below returns
    // nothing.
    const std::optional<double> scanned = durationIsBitRateGuess(**ctx)
                                              ? scannedStreamSeconds(**ctx, index, cancel)
                                              : std::nullopt;
    if (scanned) {
        seconds = *scanned;
    } else if (stream->duration != AV_NOPTS_VALUE) {
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if ((*ctx)->duration != AV_NOPTS_VALUE) {
        seconds = static_cast<double>((*ctx)->duration) / AV_TIME_BASE;
    }
    if (sampleRate <= 0 || !std::isfinite(seconds)) {
        return std::nullopt;
    }
    // Rounds to whole frames: 1.00001 s at 44100 Hz is 44100.441 frames, so 44100, and the result
    // is exactly 1 s. Less than half a frame becomes 0 and counts as no length.
    const double frames = std::round(seconds * sampleRate);
    if (frames <= 0) {
        return std::nullopt;
    }
    return frames / sampleRate;
}

std::optional<double> assetDuration(const QString& path)
{
    const auto duration = containerDuration(path);
    if (duration && *duration && **duration > 0) {
        return *duration;
    }
    return audioFileDuration(path);
}

std::optional<double> scannedStreamSeconds(AVFormatContext& context, int streamIndex,
                                           const CancelToken& cancel)
{
    if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= context.nb_streams) {
        return std::nullopt;
    }
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex) {
            // Lets the demuxer drop packets of other streams; the setting stays on the context
            // after the scan.
            context.streams[i]->discard = AVDISCARD_ALL;
        }
    }
    const std::unique_ptr<AVPacket, PacketFreer> packet(ffmpeg::av_packet_alloc());
    if (!packet) {
        return std::nullopt;
    }
    // The packets that avformat_find_stream_info read come first, so the sum starts at the
    // beginning of the stream.
    int64_t ticks = 0;
    while (!cancel.isCancelled() && ffmpeg::av_read_frame(&context, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex && packet->duration > 0) {
            ticks += packet->duration;
        }
        // Each successful read hands over a reference to packet data, which must be released for
        // skipped packets too.
        ffmpeg::av_packet_unref(packet.get());
    }
    // A cancelled scan has summed only part of the file, so its total is dropped and not returned
    // as a length that is too short.
    if (cancel.isCancelled() || ticks <= 0) {
        return std::nullopt;
    }
    const double seconds =
        static_cast<double>(ticks) * av_q2d(context.streams[streamIndex]->time_base);
    return std::isfinite(seconds) && seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

}  // namespace quelto::import
