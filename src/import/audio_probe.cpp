#include "import/audio_probe.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <QFile>

#include "import/deadline.h"
#include "platform/ffmpeg_locator.h"

namespace quelto::import {

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatCloser>;

int interrupted(void* opaque)
{
    return static_cast<const CancelToken*>(opaque)->isCancelled() ? 1 : 0;
}

std::optional<double> positiveSeconds(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? std::optional<double>(seconds) : std::nullopt;
}

std::optional<double> durationOf(const AVFormatContext& context, const AVStream& stream)
{
    if (context.duration != AV_NOPTS_VALUE) {
        if (auto seconds = positiveSeconds(static_cast<double>(context.duration) / AV_TIME_BASE)) {
            return seconds;
        }
    }
    if (stream.duration != AV_NOPTS_VALUE) {
        return positiveSeconds(static_cast<double>(stream.duration) * av_q2d(stream.time_base));
    }
    return std::nullopt;
}

ProbeOutcome probe(const QString& path, const CancelToken& token)
{
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        return ProbeOutcome::notAudio();
    }
    raw->interrupt_callback.callback = &interrupted;
    raw->interrupt_callback.opaque = const_cast<CancelToken*>(&token);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = QFile::encodeName(FfmpegLocator::inputArgument(path));
    const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        return ProbeOutcome::notAudio();  // the context was freed by avformat_open_input
    }
    const FormatContext context(raw);
    // Without full stream information some formats still name their streams; carry on.
    avformat_find_stream_info(context.get(), nullptr);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            return ProbeOutcome::audio(durationOf(*context, *stream));
        }
    }
    return ProbeOutcome::notAudio();
}

}  // namespace

ProbeOutcome probeAudioFile(const QString& path, std::chrono::milliseconds deadline,
                            const CancelToken& cancel)
{
    const auto outcome = Deadline::run<ProbeOutcome>(
        deadline,
        [path](const CancelToken& token) -> Result<ProbeOutcome> { return probe(path, token); },
        cancel);
    if (outcome) {
        return *outcome;
    }
    return isTimeout(outcome.error()) ? ProbeOutcome::timedOut() : ProbeOutcome::notAudio();
}

}  // namespace quelto::import
