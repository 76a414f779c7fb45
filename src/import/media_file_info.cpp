#include "import/media_file_info.h"

#include <cmath>
#include <memory>

#include <QFile>
#include <QFileInfo>

#include "platform/ffmpeg_locator.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

namespace quelto::import {

namespace {

struct FormatContextCloser {
    void operator()(AVFormatContext* ctx) const { avformat_close_input(&ctx); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextCloser>;

int interruptRequested(void* opaque)
{
    return static_cast<const CancelToken*>(opaque)->isCancelled() ? 1 : 0;
}

Error mediaError(const QString& path, int averror)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(averror, text, sizeof text);
    return Error{QStringLiteral("media"), averror,
                 QStringLiteral("Cannot read \u201C%1\u201D as media: %2")
                     .arg(QFileInfo(path).fileName(), QString::fromUtf8(text)),
                 false};
}

// Opens the file and reads enough of it to know its streams. `cancel` must outlive the context.
Result<FormatContext> openMedia(const QString& path, const CancelToken& cancel)
{
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        return fail(mediaError(path, AVERROR(ENOMEM)));
    }
    raw->interrupt_callback.callback = &interruptRequested;
    raw->interrupt_callback.opaque = const_cast<CancelToken*>(&cancel);
    // The "file:" prefix keeps a colon in the path from naming another protocol, and the
    // whitelist keeps a playlist-like file from making libavformat open anything but local files.
    const QByteArray url = QFile::encodeName(FfmpegLocator::inputArgument(path));
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    int rc = avformat_open_input(&raw, url.constData(), nullptr, &options);  // frees raw on failure
    av_dict_free(&options);
    if (rc < 0) {
        return fail(cancel.isCancelled() ? cancellationError() : mediaError(path, rc));
    }
    FormatContext ctx(raw);
    rc = avformat_find_stream_info(ctx.get(), nullptr);
    if (rc < 0) {
        return fail(cancel.isCancelled() ? cancellationError() : mediaError(path, rc));
    }
    return ctx;
}

}  // namespace

std::optional<qint64> fileSizeOf(const QString& path)
{
    const QFileInfo info(path);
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
    const int64_t duration = (*ctx)->duration;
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
    const int index = av_find_best_stream(ctx->get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0) {
        return std::nullopt;
    }
    const AVStream* stream = (*ctx)->streams[index];
    const int sampleRate = stream->codecpar->sample_rate;
    double seconds = 0;
    if (stream->duration != AV_NOPTS_VALUE) {
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    } else if ((*ctx)->duration != AV_NOPTS_VALUE) {
        seconds = static_cast<double>((*ctx)->duration) / AV_TIME_BASE;
    }
    if (sampleRate <= 0 || !std::isfinite(seconds)) {
        return std::nullopt;
    }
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

}  // namespace quelto::import
