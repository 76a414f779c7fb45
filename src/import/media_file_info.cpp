#include "import/media_file_info.h"

#include <cmath>
#include <memory>

#include <QFileInfo>

#include "platform/local_media_file.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace quelto::import {

namespace {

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
Result<FormatContextPtr> openMedia(const QString& path, const CancelToken& cancel)
{
    auto opened = openLocalMediaFile(path, cancel);
    if (!opened) {
        return fail(cancel.isCancelled() ? cancellationError() : mediaError(path, opened.error()));
    }
    FormatContextPtr ctx = std::move(*opened);
    const int rc = avformat_find_stream_info(ctx.get(), nullptr);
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
